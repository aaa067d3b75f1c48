// Velkaro XML: the viewer and printer of CFDI invoices.
//
// The program itself does everything that needs no window (exports, batch runs, --json,
// --help) and links no widgets, printing or CUPS, so those runs start quickly. The window
// lives in a module beside the program (or in the installed library folder) that is loaded
// only when the window opens.
#include "document/nativepath.h"
#include "page/pagefonts.h"
#include "shell/headless.h"
#include "shell/modulos.h"
#include "shell/shellutils.h"
#include "shell/windowmain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace velkaro;

namespace {

// The arguments as the program received them, as bytes: a path whose name is not UTF-8 keeps
// its bytes (DecodePath), where QCoreApplication::arguments() would turn them into U+FFFD and
// name a file that does not exist.
QStringList argumentList(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << DecodePath(argv[i]);
    return args;
}

// An entry of the status module, which holds the network client: loaded only when the SAT is
// to be asked (--estado, alone or in a batch, and --descargar-certificados).
void* entradaModuloEstado(const char* entrada) {
    return EntradaModulo(VELKARO_ESTADO_MODULE, entrada, "la consulta al SAT");
}

} // namespace

namespace {

// Exports and the other requests without a window; they need no display at all.
int runHeadless(int argc, char* argv[], const QStringList& args) {
    if (HeadlessNeedsGui(args)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const int status = RunHeadless(
            args, ProgramFilesFolder(QCoreApplication::applicationDirPath()), entradaModuloEstado);
        SpareFontconfigAtExit();
        return status;
    }
    QCoreApplication app(argc, argv);
    return RunHeadless(args, ProgramFilesFolder(QCoreApplication::applicationDirPath()),
                       entradaModuloEstado);
}

int openWindow(int argc, char* argv[]) {
    std::string reasons;
    for (const std::filesystem::path& candidate : ModuleCandidates(VELKARO_WINDOW_MODULE)) {
        if (!std::filesystem::exists(candidate))
            continue;
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reasons += std::string("\n  ") + dlerror();
            continue;
        }
        using Entry = int (*)(int, char**);
        if (auto entry = reinterpret_cast<Entry>(dlsym(module, VELKARO_WINDOW_ENTRY)))
            return entry(argc, argv);
        reasons += "\n  " + candidate.string() + ": " + VELKARO_WINDOW_ENTRY + " no encontrado";
    }
    std::fprintf(stderr, "velkaro-xml: no se pudo abrir la ventana del programa (%s).%s\n",
                 VELKARO_WINDOW_MODULE,
                 reasons.empty() ? " Reinstale el programa." : reasons.c_str());
    return 1;
}

int runWindow(int argc, char* argv[]) {
    // The window's text needs fontconfig's configuration and font list, a good part of its
    // start: they are read on the other core while the window's module loads.
    std::thread fonts(PrepareFontconfig);
    const int status = openWindow(argc, argv);
    fonts.join();
    return status;
}

} // namespace

int main(int argc, char* argv[]) {
    const QStringList args = argumentList(argc, argv);
    if (IsHeadlessRequest(args))
        return runHeadless(argc, argv, args);
    return runWindow(argc, argv);
}
