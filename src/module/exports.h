// The library's exported functions, as the host ERP calls them.
//
// Call order (the host's duty):
//   1. load the library (its load-time start creates the shared objects;
//      a QApplication must already exist in the process),
//   2. DBSync once the host's database connection is open and before the
//      first report call (it may be called again later),
//   3. Ex_F_REstoqueFisicoValorizadoQuelmar as often as the user opens the
//      report,
//   4. LibExit, then unload.  After LibExit nothing but unloading may follow.
// Everything runs on the host's user-interface thread.
//
// Calling convention: on 32-bit x86 the host passes the first, second and
// third arguments in the registers EAX, EDX and ECX, in that order, with
// nothing on the stack and nothing removed from it by the callee; GCC and
// Clang express this as __attribute__((regparm(3))), applied below under
// __i386__.  On x86-64 (and every other target) the platform's normal C
// convention applies.
//
// Failures: no export catches anything.  A failure inside an export (a
// handle the database layer refuses, the session query failing, the server
// clock query failing, a report window that cannot be created, the module
// not started) leaves it as a C++ exception derived from std::exception.
// The host must catch around every call, and must not let those exceptions
// cross its own event loop either.
#pragma once

#include <stdint.h>

#if defined(__i386__)
#define EST026_CALL __attribute__((regparm(3)))
#else
#define EST026_CALL
#endif

#define EST026_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// 1: ignored; 2: handle of the host's open connection, issued by the
// process's default database session (db::ConnectionHandle); 3: ignored.
EST026_EXPORT void EST026_CALL DBSync(int32_t ignored1, uintptr_t hostHandle, int32_t ignored3);

// 1: ignored; 2: modal, a one-byte Boolean (any non-zero value is true).
EST026_EXPORT void EST026_CALL Ex_F_REstoqueFisicoValorizadoQuelmar(int32_t ignored, uint8_t modal);

// Frees the shared objects, in creation order.
EST026_EXPORT void EST026_CALL LibExit(void);

#ifdef __cplusplus
} // extern "C"
#endif

// Pointer types for a host that resolves the exports at run time.
typedef void(EST026_CALL* Est026DBSyncFn)(int32_t, uintptr_t, int32_t);
typedef void(EST026_CALL* Est026ReportFn)(int32_t, uint8_t);
typedef void(EST026_CALL* Est026LibExitFn)(void);

// Exported names, for dlsym.
#define EST026_DBSYNC_NAME "DBSync"
#define EST026_REPORT_NAME "Ex_F_REstoqueFisicoValorizadoQuelmar"
#define EST026_LIBEXIT_NAME "LibExit"
