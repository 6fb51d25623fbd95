// A temporary folder for the files a test program writes.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// The folder is made at the first use ("<prefix>-out-XXXXXX") and removed
// at the end of the program.
inline QTemporaryDir& outFolder(const char* prefix)
{
    static QTemporaryDir dir(QString::fromUtf8(prefix) + "-out-XXXXXX");
    return dir;
}

// The path of `name` in that folder, with no file there (an earlier one is
// removed).
inline QString freshOutPath(const char* prefix, const QString& name)
{
    const QString p = QDir(outFolder(prefix).path()).filePath(name);
    QFile::remove(p);
    return p;
}

} // namespace testsupport
