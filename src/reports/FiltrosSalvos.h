// The report window's saved filter sets: named sets of the filter panel's
// filters, one file a set in the user's own configuration folder
// ($XDG_CONFIG_HOME/est026/filtros, by default ~/.config/est026/filtros),
// written in the filters-file format that est026-report --filters reads
// (reports/EstoqueOpcoes.h), so that a set saved in the window is a
// schedule's filters file as it stands.
//
// A set's name is the user's: it names a file of that folder and nothing
// else.  A name with a path separator, a leading dot (".", "..", hidden
// names), a control character, or longer than kMaiorNome characters is
// refused before any file is touched.  Sets are written whole or not at all
// (text/atomic_file.h); a set larger than a filters file can be, or one
// that is not text, is not read.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace est026 {

inline constexpr std::size_t kMaiorNome = 80; // characters

// Why a name cannot be a set's.
enum class NomeFiltros { Valido, Vazio, Longo, Separador, Oculto, Controle };
NomeFiltros ConfereNomeFiltros(const std::string& nome);

// A set that cannot be written, read or removed: the name refused (`nome`
// says why) or the file's failure.
class ErroFiltros : public std::runtime_error {
public:
    ErroFiltros(const std::string& texto, NomeFiltros nome = NomeFiltros::Valido)
        : std::runtime_error(texto), nome_(nome)
    {
    }
    NomeFiltros nome() const { return nome_; }

private:
    NomeFiltros nome_;
};

// The folder of the sets (not made here).
std::string PastaFiltros();
// The names of the saved sets, in alphabetical order.
std::vector<std::string> FiltrosSalvos();
bool ExisteFiltros(const std::string& nome);
// Writes the set `nome` (the folder made when missing, for its owner only).
void GravaFiltros(const std::string& nome, const std::string& texto);
// The text of the set `nome`.
std::string LeFiltros(const std::string& nome);
void ExcluiFiltros(const std::string& nome);

} // namespace est026
