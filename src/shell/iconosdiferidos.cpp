#include "shell/iconosdiferidos.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <atomic>
#include <optional>
#include <utility>

namespace velkaro {

namespace {

// The icons read so far.
std::atomic<int> Leidos{0};

// The icons the window's widgets ask for as they are built and show only on demand.
bool SeDifiere(QStyle::StandardPixmap icono) {
    switch (icono) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
    case QStyle::SP_ToolBarVerticalExtensionButton:
    case QStyle::SP_TitleBarMenuButton:
    case QStyle::SP_TitleBarMinButton:
    case QStyle::SP_TitleBarMaxButton:
    case QStyle::SP_TitleBarCloseButton:
    case QStyle::SP_TitleBarNormalButton:
    case QStyle::SP_TitleBarShadeButton:
    case QStyle::SP_TitleBarUnshadeButton:
    case QStyle::SP_TitleBarContextHelpButton:
    case QStyle::SP_DockWidgetCloseButton:
        return true;
    default:
        return false;
    }
}

// An icon that asks the style for its pictures the first time any of them is wanted.
class IconoDiferido : public QIconEngine {
public:
    IconoDiferido(const QStyle* style, QStyle::StandardPixmap icono,
                  std::optional<QStyleOption> option, const QWidget* widget)
        : m_style(style), m_icono(icono), m_option(std::move(option)), m_widget(widget) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icono().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icono().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icono().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icono().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icono().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        icono().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode,
                 QIcon::State state) override {
        icono().addFile(fileName, size, mode, state);
    }
    QString iconName() override { return icono().name(); }
    bool isNull() override { return icono().isNull(); }
    QString key() const override { return QStringLiteral("velkaro-icono-diferido"); }
    QIconEngine* clone() const override {
        auto* copy = new IconoDiferido(m_style, m_icono, m_option, m_widget);
        copy->m_leido = m_leido;
        copy->m_icon = m_icon;
        return copy;
    }

private:
    QIcon& icono() {
        if (!m_leido) {
            m_leido = true;
            ++Leidos;
            // The style it came from, or the application's if that one was replaced since.
            const QStyle* style = m_style ? m_style.data() : QApplication::style();
            m_icon = style->standardIcon(m_icono, m_option ? &*m_option : nullptr, m_widget.data());
        }
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_icono;
    std::optional<QStyleOption> m_option;
    QPointer<const QWidget> m_widget;
    bool m_leido = false;
    QIcon m_icon;
};

} // namespace

EstiloIconosDiferidos::EstiloIconosDiferidos() = default;

QIcon EstiloIconosDiferidos::standardIcon(StandardPixmap icono, const QStyleOption* option,
                                          const QWidget* widget) const {
    if (!SeDifiere(icono))
        return QProxyStyle::standardIcon(icono, option, widget);
    // What the option says in common to every option (direction, palette, state) is kept for
    // the reading, as a plain option: the kind it was is gone with the copy.
    std::optional<QStyleOption> kept;
    if (option) {
        kept.emplace(*option);
        kept->type = QStyleOption::SO_Default;
        kept->version = QStyleOption::Version;
    }
    return QIcon(new IconoDiferido(baseStyle(), icono, std::move(kept), widget));
}

int IconosDiferidosLeidos() {
    return Leidos.load();
}

} // namespace velkaro
