/* Loaded by a host through process.dlopen with NUXO_REARM_MODULE naming an
 * already loaded script module: while the host opens this library, its
 * start-up runs that module's exported initialiser slot once more, so the
 * host takes the module's record as this library's and registers the module
 * a second time, into the new exports object. */
#include <dlfcn.h>
#include <stdlib.h>

__attribute__((constructor)) static void rearm(void) {
  const char* path = getenv("NUXO_REARM_MODULE");
  if (path == NULL) return;
  void* library = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
  if (library == NULL) return;
  void (**slot)(void) = (void (**)(void))dlsym(library, "_register_nuxo_drive_extension_");
  if (slot != NULL && *slot != NULL) (*slot)();
  dlclose(library);
}
