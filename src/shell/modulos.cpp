// Finding and loading the program's modules (see modulos.h).
#include "shell/modulos.h"

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

namespace velkaro {

// Candidates in order: the program's own folder, then VELKARO_MODULE_DIR taken from that folder,
// with lexically_normal removing any dot and dot-dot parts.
std::vector<std::filesystem::path> ModuleCandidates(const char* module) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::filesystem::path> candidates;
    // If /proc/self/exe cannot be read, the list is empty, so callers find no module and suggest
    // reinstalling.
    if (!error) {
        const std::filesystem::path folder = program.parent_path();
        candidates.push_back(folder / module);
        candidates.push_back((folder / VELKARO_MODULE_DIR / module).lexically_normal());
    }
    return candidates;
}

void* EntradaModulo(const char* modulo, const char* entrada, const char* para) {
    // Calls from several threads are serialized, and each module name keeps one handle for the
    // whole program.
    static std::mutex lock;
    static std::map<std::string, void*> loaded;
    const std::lock_guard<std::mutex> hold(lock);
    // The first lookup inserts a nullptr; the reference lets the loop store the handle, and a
    // failed load stays null, so the next call tries again.
    void*& module = loaded[modulo];
    std::string reasons;
    for (const std::filesystem::path& candidate : ModuleCandidates(modulo)) {
        // The first candidate that loads wins, and a cached handle skips the search.
        if (module)
            break;
        if (!std::filesystem::exists(candidate))
            continue;
        module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            reasons += std::string("\n  ") + dlerror();
    }
    if (module) {
        if (void* symbol = dlsym(module, entrada))
            return symbol;
        reasons += std::string("\n  ") + entrada + " no encontrado";
    }
    // Empty reasons mean no candidate existed at all.
    std::fprintf(stderr, "velkaro-xml: no se pudo cargar %s (%s).%s\n", para, modulo,
                 reasons.empty() ? " Reinstale el programa." : reasons.c_str());
    return nullptr;
}

} // namespace velkaro
