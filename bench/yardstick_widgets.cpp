// The yardstick of the window's start: the least a Qt Widgets program that shows a page does
// (a window with one picture, ended at its first paint, which it reports on the standard error
// with the program's own filter). bench/startup_bench.sh times the program against it in the
// same run.
#include "shell/primerapagina.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // A Letter page at 96 dpi with a line of text, as big as the program's first page.
    QImage page(816, 1056, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.drawText(QRect(60, 60, 700, 40), Qt::AlignLeft, QStringLiteral("Factura"));
    }
    QLabel label;
    label.setObjectName(QStringLiteral("pagina"));
    label.setPixmap(QPixmap::fromImage(page));
    SalirTrasPrimeraPagina quit(QStringLiteral("pagina"));
    label.installEventFilter(&quit);
    label.show();
    return app.exec();
}
