/*
 * Keeps named texts as files in one folder of the user's configuration, one file a name. The
 * functions that take a set's name to a file get the path from arquivo, which runs
 * ConfereNomeFiltros first and throws before the disk is touched. The listing applies the same
 * check to what it finds, so a name it returns is one the other functions accept. Failures reach
 * the caller as ErroFiltros, whose nome() is other than Valido only when the name itself was
 * refused.
 */
#include "reports/FiltrosSalvos.h"

#include "text/atomic_file.h"
#include "text/strings.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace est026 {

namespace {

const char* const kExtensao = ".filtros";
// 1,048,576 bytes; a file of exactly this size is still read.
constexpr qint64 kMaiorArquivo = 1 << 20; // as est026-report reads a filters file

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The file of a name that passed ConfereNomeFiltros.
QString arquivo(const std::string& nome)
{
    const NomeFiltros n = ConfereNomeFiltros(nome);
    if (n != NomeFiltros::Valido) throw ErroFiltros("invalid filter set name: " + nome, n);
    return QDir(qs(PastaFiltros())).filePath(qs(nome + kExtensao));
}

} // namespace

NomeFiltros ConfereNomeFiltros(const std::string& nome)
{
    // Has to come first: front() and back() below need at least one character. A name of blanks
    // only is therefore Vazio, not Oculto.
    if (text::trimmedView(nome).empty()) return NomeFiltros::Vazio;
    if (text::utf8Length(nome) > kMaiorNome) return NomeFiltros::Longo;
    for (const char c : nome) {
        // Where char is signed, the bytes of an accented letter are negative and would pass for
        // control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return NomeFiltros::Controle;
        if (c == '/' || c == '\\') return NomeFiltros::Separador;
    }
    // ".", "..", ".hidden", and names the folder's listing would hide.
    if (nome.front() == '.' || nome.front() == ' ' || nome.back() == ' ') return NomeFiltros::Oculto;
    const QString q = qs(nome);
    // Bytes that are not valid UTF-8 become replacement characters in the QString, so the way back
    // gives a different text.
    if (q.toUtf8().toStdString() != nome) return NomeFiltros::Controle; // not UTF-8
    return NomeFiltros::Valido;
}

std::string PastaFiltros()
{
    // The user's configuration folder ($XDG_CONFIG_HOME, ~/.config).
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("est026/filtros")).toStdString();
}

std::vector<std::string> FiltrosSalvos()
{
    const QDir pasta(qs(PastaFiltros()));
    std::vector<QString> nomes;
    for (const QFileInfo& f : pasta.entryInfoList({QStringLiteral("*") + QString::fromLatin1(kExtensao)},
                                                  QDir::Files | QDir::NoDotAndDotDot)) {
        const QString nome = f.fileName().chopped(static_cast<qsizetype>(std::char_traits<char>::length(kExtensao)));
        // A file put there by hand under a name that arquivo would refuse is left out.
        if (ConfereNomeFiltros(nome.toStdString()) == NomeFiltros::Valido) nomes.push_back(nome);
    }
    QCollator ordem;
    ordem.setCaseSensitivity(Qt::CaseInsensitive);
    // Compares by the locale's rules without regard to case, where a plain string comparison would
    // put "Zebra" before "abate".
    std::sort(nomes.begin(), nomes.end(), [&](const QString& a, const QString& b) { return ordem.compare(a, b) < 0; });
    std::vector<std::string> out;
    for (const QString& n : nomes) out.push_back(n.toStdString());
    return out;
}

bool ExisteFiltros(const std::string& nome) { return QFileInfo(arquivo(nome)).isFile(); }

void GravaFiltros(const std::string& nome, const std::string& texto)
{
    const QString alvo = arquivo(nome);
    const QString pasta = qs(PastaFiltros());
    if (!QDir().mkpath(pasta)) throw ErroFiltros("cannot make the folder " + pasta.toStdString());
    // Done at every save, so a folder that was already there is narrowed too; the execute bit lets
    // the owner enter it.
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    try {
        text::AtomicFile f(alvo.toStdString());
        f.write(texto);
        // Reached only when the write went through; an exception before it leaves the new text
        // uncommitted.
        f.commit();
    } catch (const text::FileError& e) {
        throw ErroFiltros("cannot write " + e.path() + ": " + e.reason());
    }
}

std::string LeFiltros(const std::string& nome)
{
    QFile f(arquivo(nome));
    const QFileInfo info(f);
    if (!info.exists()) throw ErroFiltros("no such filter set: " + nome);
    if (!info.isFile()) throw ErroFiltros("not a file: " + info.filePath().toStdString());
    if (info.size() > kMaiorArquivo) throw ErroFiltros("larger than a filters file can be: " + nome);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroFiltros("cannot read " + info.filePath().toStdString() + ": " + f.errorString().toStdString());
    const QByteArray bytes = f.read(kMaiorArquivo + 1);
    if (bytes.contains('\0')) throw ErroFiltros("not a text file: " + info.filePath().toStdString());
    return bytes.toStdString();
}

void ExcluiFiltros(const std::string& nome)
{
    const QString f = arquivo(nome);
    // A set that is already gone is no error; only a file that exists and cannot be removed
    // raises.
    if (QFileInfo(f).isFile() && !QFile::remove(f)) throw ErroFiltros("cannot remove " + f.toStdString());
}

} // namespace est026
