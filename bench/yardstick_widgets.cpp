// The yardstick of the window's start: the least a Qt Widgets program that shows a page does
// (a window with one picture, ended at its first paint, which it reports on the standard error
// as the program does). bench/startup_bench.sh times the program against it in the same run.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <ctime>

namespace {

class QuitAtFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == u"pagina")
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    timespec now{};
                    clock_gettime(CLOCK_REALTIME, &now);
                    std::fprintf(stderr, "primera-pagina %lld\n",
                                 static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        return false;
    }
};

} // namespace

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
    QuitAtFirstPaint quit;
    label.installEventFilter(&quit);
    label.show();
    return app.exec();
}
