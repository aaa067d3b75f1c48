// The yardstick of a one-invoice export: the least a Qt program that writes a file does (start
// Qt Core, write a small file, end). bench/export_bench.sh times the program against it in the
// same run, so that a noisy machine moves both.
#include <QCoreApplication>
#include <QFile>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 64;
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly))
        return 4;
    const QByteArray bytes = "%PDF-1.4\n% yardstick\n%%EOF\n";
    return out.write(bytes) == bytes.size() ? 0 : 4;
}
