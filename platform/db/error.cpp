/*
 * Recognises faults of the database itself in an error text and words them for the user. The two
 * halves share nothing but the Fault value: one table leads from an Oracle code to a fault, the
 * other from a fault to its sentence in three languages. A caller passes the message through
 * faultOf() first and gives the result to faultText(), where Fault::None comes out as an empty
 * string. Both tables are constant and searched from the top, so no call depends on an earlier
 * one.
 */
#include "db/error.h"

#include <cctype>
#include <cstring>

namespace db {

namespace {

// The code must be exactly nine characters, "ORA-" and five digits, because faultOf() compares
// nine characters of the message with it.
struct Coded {
    const char* code;
    Fault fault;
};

// Several codes may lead to one fault, as ORA-03113 and ORA-03114 do. A new code needs a row here,
// and a new fault needs a row in kTexts as well, or its text comes out empty.
const Coded kCodes[] = {
    {"ORA-00028", Fault::SessionEnded},   {"ORA-01089", Fault::ServerStopping}, {"ORA-01033", Fault::ServerStopping},
    {"ORA-03113", Fault::ConnectionLost}, {"ORA-03114", Fault::ConnectionLost}, {"ORA-03135", Fault::NoAnswer},
    {"ORA-12541", Fault::Unreachable},    {"ORA-12170", Fault::Unreachable},    {"ORA-30006", Fault::Locked},
    {"ORA-01652", Fault::NoSpace},        {"ORA-01578", Fault::Corrupt},
};

// The texts are held as UTF-8 literals and copied into a std::string on return.
struct Worded {
    Fault fault;
    const char* pt;
    const char* es;
    const char* en;
};

const Worded kTexts[] = {
    {Fault::SessionEnded,
     "A sessão com o servidor de banco de dados foi encerrada pelo servidor (pelo administrador ou na parada do "
     "servidor). Tente novamente: a conexão será refeita.",
     "La sesión con el servidor de base de datos fue terminada por el servidor (por el administrador o al detenerse "
     "el servidor). Intente nuevamente: la conexión será restablecida.",
     "The database server ended the session (an administrator, or the server shutting down). Try again: the "
     "connection will be opened again."},
    {Fault::ServerStopping,
     "O servidor de banco de dados está sendo desligado ou iniciado. Aguarde alguns instantes e tente novamente.",
     "El servidor de base de datos se está deteniendo o iniciando. Espere unos instantes e intente nuevamente.",
     "The database server is shutting down or starting up. Wait a moment and try again."},
    {Fault::ConnectionLost,
     "A conexão com o servidor de banco de dados foi perdida. Tente novamente: a conexão será refeita.",
     "Se perdió la conexión con el servidor de base de datos. Intente nuevamente: la conexión será restablecida.",
     "The connection to the database server was lost. Try again: the connection will be opened again."},
    {Fault::NoAnswer,
     "O servidor de banco de dados deixou de responder (falha na rede ou no servidor). Verifique a rede e tente "
     "novamente.",
     "El servidor de base de datos dejó de responder (falla en la red o en el servidor). Verifique la red e intente "
     "nuevamente.",
     "The database server stopped answering (a network or server failure). Check the network and try again."},
    {Fault::Unreachable,
     "Não foi possível conectar ao servidor de banco de dados: ele está fora do ar ou não responde. Tente novamente "
     "mais tarde ou contate o administrador do sistema.",
     "No fue posible conectarse al servidor de base de datos: está fuera de línea o no responde. Intente más tarde o "
     "contacte al administrador del sistema.",
     "Could not connect to the database server: it is down or does not answer. Try again later or contact the "
     "system administrator."},
    {Fault::Locked,
     "O banco de dados está bloqueado por outro usuário que grava nele, e o tempo de espera se esgotou. Aguarde "
     "alguns instantes e tente novamente.",
     "La base de datos está bloqueada por otro usuario que escribe en ella, y se agotó el tiempo de espera. Espere "
     "unos instantes e intente nuevamente.",
     "The database is locked by another user writing to it, and the wait ran out. Wait a moment and try again."},
    {Fault::NoSpace,
     "Não há espaço em disco para o banco de dados concluir a operação (disco ou área temporária cheios). Contate o "
     "administrador do sistema.",
     "No hay espacio en disco para que la base de datos complete la operación (disco o área temporal llenos). "
     "Contacte al administrador del sistema.",
     "There is no disk space for the database to complete the operation (the disk or the temporary space is full). "
     "Contact the system administrator."},
    {Fault::Corrupt, "O arquivo do banco de dados está danificado. Contate o administrador do sistema.",
     "El archivo de la base de datos está dañado. Contacte al administrador del sistema.",
     "The database file is damaged. Contact the system administrator."},
};

} // namespace

// The first well-formed code decides, even when it is not in the table: "ORA-01722: ... ORA-03113:
// ..." gives Fault::None, since the leading error belongs to the statement.
Fault faultOf(const std::string& message)
{
    for (std::size_t p = message.find("ORA-"); p != std::string::npos; p = message.find("ORA-", p + 1)) {
        // A code needs nine characters from p on. Later matches lie further right and have even
        // less room, so the search can stop here.
        if (p + 9 > message.size()) break;
        bool digits = true;
        for (std::size_t i = p + 4; i < p + 9; ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(message[i]));
        // "ORA-" without five digits behind it is ordinary text; the search goes on from the next
        // character.
        if (!digits) continue;
        for (const Coded& c : kCodes)
            if (message.compare(p, 9, c.code) == 0) return c.fault;
        // A complete code that names no fault ends the search, so codes further down an error
        // stack are not looked at.
        return Fault::None;
    }
    return Fault::None;
}

std::string faultText(Fault fault, int language)
{
    // Languages 2 and 3 are tested by number and everything else falls to Portuguese, so an unset
    // language still gives a text.
    for (const Worded& w : kTexts)
        if (w.fault == fault) return language == 2 ? w.es : language == 3 ? w.en : w.pt;
    // Reached for Fault::None, which has no row.
    return std::string();
}

} // namespace db
