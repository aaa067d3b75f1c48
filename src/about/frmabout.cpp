/*
 * Builds the frameless, translucent About box and handles its input. The constructor places the
 * version, description, edition and two option label/picture pairs at twip positions converted to
 * pixels. paintEvent draws the SVG artwork behind them. Clicks, hovers and keys reach optionClick,
 * openProductPage and underline through eventFilter and the event overrides. The box deletes
 * itself on close, so any close, including the one on losing activation, ends the object.
 */
#include "about/frmabout.h"

#include "about/sysinfo.h"
#include "about/transp.h"
#include "about/versiontext.h"
#include "document/twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>

namespace velkaro {

namespace {

// The box's design is in twips.
int px(int twips) {
    return TwipsToPixels(twips);
}

// Alpha handed to SetWindowAlpha for the whole box.
constexpr int Opacity = 230;
// How long after the last hover over an option its underline is cleared.
constexpr int UnderlineMs = 1500;

QFont makeFont(const char* family, double points, bool bold, bool italic) {
    QFont f{QLatin1String(family)};
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// The options' pictures: a tick for "Aceptar", an "i" for the system information.
QPixmap optionPicture(int k) {
    // Drawn at 42×42 and shown scaled into a 315-twip square by setScaledContents. The circle is
    // inset 2 px so its antialiased edge is not clipped.
    QPixmap pm(42, 42);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(k == 0 ? QColor(47, 111, 181) : QColor(240, 160, 48));
    p.drawEllipse(QRectF(2, 2, 38, 38));
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (k == 0) {
        p.drawPolyline(QPolygonF({QPointF(12, 22), QPointF(18, 29), QPointF(30, 14)}));
    } else {
        p.drawLine(QPointF(21, 19), QPointF(21, 31));
        p.drawPoint(QPointF(21, 11));
    }
    return pm;
}

} // namespace

// The wait cursor pushed first is popped at the end, so construction must not return early in
// between. With WA_DeleteOnClose, close() from optionClick or changeEvent destroys this object, so
// holders must not keep the pointer past that. At 15 twips per pixel, 7500 × 4455 twips is 500 ×
// 297 px.
FrmAbout::FrmAbout(AboutServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool),
      m_services(std::move(services)),
      m_artwork(std::make_unique<QSvgRenderer>(QStringLiteral(":/velkaro/acerca-de.svg"))) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(7500), px(4455));
    setWindowTitle(QStringLiteral("Acerca de ") + AppTitle);
    setFocusPolicy(Qt::StrongFocus);

    // An invisible band over the artwork. It exists only so that eventFilter can catch a release
    // on it and open the product page.
    m_imgWeb = new QWidget(this);
    m_imgWeb->setObjectName(QStringLiteral("imgWeb"));
    m_imgWeb->setGeometry(0, px(135), px(7440), px(2130));
    m_imgWeb->setCursor(Qt::PointingHandCursor);
    m_imgWeb->installEventFilter(this);

    auto* version = new QLabel(QString::fromUtf8("Versión ") + ProgramVersionText(), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setFont(makeFont("Verdana", 9, true, true));
    version->setGeometry(px(225), px(1575), px(2400), px(225));

    auto* description = new QLabel(QStringLiteral("Visor de Archivos XML de Facturas CFDI"), this);
    description->setObjectName(QStringLiteral("lblDescription"));
    description->setFont(makeFont("Arial", 11.25, true, false));
    description->setStyleSheet(QStringLiteral("color: black;"));
    description->setGeometry(px(225), px(2250), px(4380), px(315));

    auto* edition = new QLabel(QStringLiteral("XML"), this);
    edition->setObjectName(QStringLiteral("lblEdition"));
    edition->setFont(makeFont("Verdana", 9.75, true, true));
    edition->setAlignment(Qt::AlignCenter);
    edition->setStyleSheet(QStringLiteral("color: white; background: black;"));
    edition->setGeometry(px(5085), px(2475), px(2265), px(255));

    // Twip left edges of each option's label and picture. The array index doubles as the option
    // number passed to optionClick and stored as the "Index" property.
    const struct {
        const char* text;
        int labelLeft, imageLeft;
    } options[] = {{"Aceptar", 6750, 6390}, {"Información del Sistema", 4095, 3690}};
    for (int k = 0; k < 2; ++k) {
        auto* label = new QLabel(QString::fromUtf8(options[k].text), this);
        label->setObjectName(QStringLiteral("lblOpt"));
        label->setProperty("Index", k);
        label->setFont(makeFont("Tahoma", 9, false, false));
        label->adjustSize();
        label->move(px(options[k].labelLeft), px(4140));
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("imgOpt"));
        image->setProperty("Index", k);
        image->setPixmap(optionPicture(k));
        image->setScaledContents(true);
        image->setGeometry(px(options[k].imageLeft), px(4095), px(315), px(315));
        // Label and picture share the filter and cursor, so hovering or clicking either one acts
        // on the same option.
        for (QLabel* w : {label, image}) {
            w->setCursor(Qt::PointingHandCursor);
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
        m_lblOpt[k] = label;
        m_imgOpt[k] = image;
    }
    // Options the description might overlap are kept clear by the window's right margin.
    m_lblOpt[0]->move(qMin(m_lblOpt[0]->x(), width() - m_lblOpt[0]->width() - px(90)),
                      m_lblOpt[0]->y());

    // Not single-shot. Each hover restarts it, so it first fires UnderlineMs after the last hover
    // and clears both underlines.
    m_tmrRC = new QTimer(this);
    m_tmrRC->setObjectName(QStringLiteral("tmrRC"));
    m_tmrRC->setInterval(UnderlineMs);
    connect(m_tmrRC, &QTimer::timeout, this, [this] { underline(-1); });

    SetWindowAlpha(*this, Opacity, m_services.messages);
    // Pops the cursor pushed at the start; override cursors stack, so this pairing must hold.
    QApplication::restoreOverrideCursor();
}

FrmAbout::~FrmAbout() = default;

void FrmAbout::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fallback when the SVG resource failed to load.
    if (m_artwork->isValid())
        m_artwork->render(&painter, QRectF(rect()));
    else
        painter.fillRect(rect(), QColor(233, 239, 248));
}

// Only label k is underlined and the other is cleared. With k = -1 neither index matches, so both
// are cleared. The font is copied, changed and set back because QWidget::font returns a value.
void FrmAbout::underline(int k) {
    for (int i = 0; i < 2; ++i) {
        QFont f = m_lblOpt[i]->font();
        f.setUnderline(i == k);
        m_lblOpt[i]->setFont(f);
    }
}

// Any k other than 0 takes the system-information branch. An injected startSysInfo replaces
// StartSysInfo entirely, so the keys file is then unused.
void FrmAbout::optionClick(int k) {
    if (k == 0) {
        close();
        return;
    }
    if (m_services.startSysInfo)
        m_services.startSysInfo();
    else
        StartSysInfo(m_services.messages, m_services.systemKeysFile);
}

// productPage is taken as a local file path, not a web address.
void FrmAbout::openProductPage() {
    OpenAddress(m_services.desktop, m_services.messages,
                QUrl::fromLocalFile(m_services.productPage));
}

// Releases on the artwork band or on an option are consumed. Hover events on options are passed on
// after underlining. Everything else goes to the base filter.
bool FrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_imgWeb) {
        if (event->type() != QEvent::MouseButtonRelease)
            return QWidget::eventFilter(watched, event);
        openProductPage();
        return true;
    }
    for (int k = 0; k < 2; ++k) {
        if (watched != m_lblOpt[k] && watched != m_imgOpt[k])
            continue;
        // Enter underlines on arrival without movement. MouseMove underlines again after the timer
        // has cleared it while the pointer stays.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            underline(k);
            m_tmrRC->start();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            optionClick(k);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Return, keypad Enter and Escape all act as "Aceptar", closing the box.
void FrmAbout::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape)
        optionClick(0);
    else
        QWidget::keyPressEvent(event);
}

// A left release that reaches the box itself opens the product page, the same as the artwork band.
void FrmAbout::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        openProductPage();
    QWidget::mouseReleaseEvent(event);
}

// The isVisible check keeps activation changes before the box is shown from closing it.
void FrmAbout::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        close();
}

} // namespace velkaro
