// The module's start and end, its module-wide objects and settings.
//
// Load-time start creates the shared objects, each owned by the library's
// application object (ui::Application), in this order:
//   TF_PesquisaGlobal, TF_PesquisaGlobal2, TF_PesquisaGlobal5,
//   TF_PesquisaGlobal5Report, TF_Erro, TDataModule_Library,
// and sets the short date format to "dd/mm/yyyy".  LibExit frees them in
// the same order, clearing each reference before freeing its object.
#pragma once

#include "db/variant.h"

#include <string>
#include <vector>

class QObject;
class QWidget;
class TF_REstoqueFisicoValorizadoQuelmar;

namespace est026 {

// Creates the shared objects when they do not exist yet.  Runs by itself
// when the library is loaded into a process that already has a
// QApplication; a process that loads the library before creating its
// QApplication (a test linking the library) calls it afterwards.
void StartModule();
// Whether the shared objects exist (between StartModule and LibExit).
bool ModuleStarted();
// Frees the shared objects in creation order (what LibExit does).
void FinishModule();

// Module-wide references, null outside the started state.  The search
// dialogs also have their global instances ::F_PesquisaGlobal,
// ::F_PesquisaGlobal2, ::F_PesquisaGlobal5 and ::F_PesquisaGlobal5Report
// (search/C_*.h), set and cleared here.
QObject* F_PesquisaGlobal();
QObject* F_PesquisaGlobal2();
QObject* F_PesquisaGlobal5();
QObject* F_PesquisaGlobal5Report();
// The error window and the data module have their global instances
// ::F_Erro (kit/U_Erro.h) and ::DataModule_Library
// (data/U_Datamodule_Library.h), set and cleared here.

// Names of the shared objects in creation (and freeing) order, each with
// whether it exists now.
struct SharedObjectState {
    std::string name;
    QObject* object;
};
std::vector<SharedObjectState> SharedObjects();

// The most recent report window opened by the report export; null when it
// has been freed.
TF_REstoqueFisicoValorizadoQuelmar* UltimoRelatorio();
void SetUltimoRelatorio(TF_REstoqueFisicoValorizadoQuelmar* form);

// Ownership by the library's application object for a window created by
// the module: it is freed with the application object at the latest.
// OwnerWindow is the owner as a window when it is one (parent for new
// windows), else null.
void AdoptWindow(QWidget* window);
QWidget* OwnerWindow();

// Why the load-time start failed (empty when it did not run or succeeded).
// The exports raise it when the module is not started.
const std::string& LoadFailure();

// Short date format of the module's default format settings ("dd/mm/yyyy"
// after the start).  Tokens: d, dd, m, mm, yy, yyyy; other characters are
// copied.
const std::string& ShortDateFormat();
void SetShortDateFormat(const std::string& format);
// A day-based date formatted with the short date format.
std::string FormatShortDate(db::DateTime value);

} // namespace est026
