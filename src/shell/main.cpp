// Velkaro XML: reads a CFDI invoice and shows what the side panel lists for it.
// Until the main window is in place the program prints the panel's attribute lines.
#include "cfdireader.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

using namespace velkaro;

namespace {

// One path on the command line, optionally in double quotes.
QString pathFromArguments(const QStringList& args) {
    QString path = args.value(1);
    if (path.startsWith(u'"'))
        path.remove(0, 1);
    if (path.endsWith(u'"'))
        path.chop(1);
    return path;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velkaro XML"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QString path = pathFromArguments(QCoreApplication::arguments());
    if (path.isEmpty()) {
        err << "Uso: velkaro-xml ARCHIVO.xml\n";
        return 2;
    }
    Factura factura;
    ClearFactura(factura);
    const ReadResult result = ReadFactura(path, factura);
    switch (result.outcome) {
    case ReadOutcome::LoadFailed:
        err << MsgErrorLeyendo << '\n';
        return 1;
    case ReadOutcome::NotStamped:
        out << QString(result.dataText).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        out.flush();
        err << MsgNoEsFactura << '\n';
        return 1;
    case ReadOutcome::Read:
        out << QString(result.dataText).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return 0;
    }
    return 1;
}
