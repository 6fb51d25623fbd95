// Post-processing of the PDF files the report engine writes.
#pragma once

#include <QString>

class QIODevice;

namespace text {
class AtomicFile;
}

namespace report {

// Qt embeds subsets of the TrueType fonts and tags their descriptors
// ("/FontName /QSAAAA+LiberationSans"), but names the fonts themselves
// ("/BaseFont /LiberationSans") without the tag.  Readers go by the font's
// name: poppler (pdffonts, and the viewers built on it) reports such a font
// as fully embedded, and checkers that hold files to the PDF rule that a
// subset's name carries its tag (PDF/A validators) refuse it.
// tagFontSubsets() gives every "/BaseFont" the tag of its descriptor and
// moves the cross-reference offsets by what was inserted.
//
// The fonts are written after the pages: a first pass looks for the markers
// in large blocks, and the second copies everything before the first font
// name as it stands and rewrites only the rest line by line.  Memory stays
// flat however large the file.  The file is replaced atomically; true when
// it was rewritten, false when there was nothing to tag or it could not be
// read or written (it is then left as it was).
bool tagFontSubsets(const QString& fileName);
// The same from `in` (open for reading) into `out`, a file written aside
// (not put in place): true when the tagged copy is complete in `out`, false
// when there was nothing to tag or `in` could not be read (`out` is then to
// be dropped); text::FileError when `out` cannot be written.
bool tagFontSubsets(QIODevice& in, text::AtomicFile& out);

} // namespace report
