// Loads the script module the way a host does, but with a host of its own:
// this program provides node_module_register, opens the module lazily (the
// engine's functions stay unbound, as nothing calls them) and prints the
// record that the module's start-up hands over, one field a line. It then
// runs the exported initialiser slot once more and prints whether it hands
// over the same record again.
#include <dlfcn.h>
#include <node.h>

#include <cstdio>

namespace {
int registrations = 0;
node::node_module* lastRecord = nullptr;
}  // namespace

extern "C" __attribute__((visibility("default"))) void node_module_register(void* record) {
  ++registrations;
  lastRecord = static_cast<node::node_module*>(record);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record_probe MODULE\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  if (registrations != 1 || lastRecord == nullptr) {
    std::fprintf(stderr, "registrations at load: %d\n", registrations);
    return 1;
  }
  const node::node_module* m = lastRecord;
  std::printf("version %d\n", m->nm_version);
  std::printf("flags %u\n", m->nm_flags);
  std::printf("dso_handle %s\n", m->nm_dso_handle == nullptr ? "null" : "set");
  std::printf("filename %s\n", m->nm_filename == nullptr ? "(null)" : m->nm_filename);
  std::printf("register_func %s\n", m->nm_register_func == nullptr ? "null" : "set");
  std::printf("context_register_func %s\n", m->nm_context_register_func == nullptr ? "null" : "set");
  std::printf("modname %s\n", m->nm_modname == nullptr ? "(null)" : m->nm_modname);
  std::printf("priv %s\n", m->nm_priv == nullptr ? "null" : "set");
  std::printf("link %s\n", m->nm_link == nullptr ? "null" : "set");

  using Initialiser = void (*)();
  auto* slot = reinterpret_cast<Initialiser*>(dlsym(library, "_register_nuxo_drive_extension_"));
  if (slot == nullptr || *slot == nullptr) {
    std::printf("slot missing\n");
    return 1;
  }
  (*slot)();
  std::printf("slot reregisters %s\n",
              registrations == 2 && lastRecord == m ? "same record" : "something else");
  return 0;
}
