#include "preview/vistaanticipada.h"

#include "compose/numberforms.h"
#include "preview/pageview.h"
#include "preview/previewform.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QThread>
#include <utility>
#include <variant>
#include <vector>

namespace velkaro {

namespace {

// The zoom a document first shows at.
constexpr int FirstZoom = 100;

// Whether the window goes on to show a read: what FrmMdi::showRead previews.
bool Previewed(const cfdi::InvoiceRead& read) {
    return (read.outcome == cfdi::InvoiceOutcome::Read ||
            read.outcome == cfdi::InvoiceOutcome::Draft) &&
           read.invoice.has_value();
}

} // namespace

VistaAnticipada::VistaAnticipada(Entrada entrada)
    : m_entrada(std::move(entrada)), m_destino(QThread::currentThread()) {
    m_hilo = std::thread([this] { trabajar(); });
}

VistaAnticipada::~VistaAnticipada() {
    if (m_hilo.joinable())
        m_hilo.join();
}

void VistaAnticipada::trabajar() {
    // Whatever happens here, the window is told the thread has ended: a take then finds
    // nothing and the window does the work itself.
    try {
        // Qt's list of the fonts on the system and the fallback families of each font are
        // shared by every thread, and the first to ask for a font builds them. The window asks
        // for its own font while it builds its controls: they are built here first, so that the
        // window finds them made.
        (void)QFontMetrics(QGuiApplication::font()).height();
        Lectura lectura;
        lectura.result =
            cfdi::ReadInvoiceFile(m_entrada.path, cfdi::PanelTexts::Build, &lectura.bytes);
        // The window takes the read while the thread composes: the thread composes its own
        // copy of the invoice (its texts are shared, not copied).
        std::optional<cfdi::Invoice> invoice;
        if (Previewed(lectura.result))
            invoice = lectura.result.invoice;
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_lectura = std::move(lectura);
            m_leida = true;
        }
        m_hecho.notify_all();
        if (invoice) {
            Vista vista;
            LookSource looks(m_entrada.estilo);
            vista.rendering =
                RenderDocument(*invoice, RenderOptions{m_entrada.programFolder, PageLocale(),
                                                       &vista.layout, nullptr, &looks});
            // The document's pages stay where they are when the window takes it: the first
            // is drawn, and the pictures handed over, from here.
            const Documento& document = vista.rendering.document;
            const Hoja* first = document.isEmpty() ? nullptr : &document.page(0);
            std::vector<const PagePicture*> pictures;
            for (int i = 0; i < document.pageCount(); ++i)
                for (const Hoja::Item& item : document.page(i).items())
                    if (const auto* picture = std::get_if<Hoja::PictureItem>(&item))
                        pictures.push_back(&picture->picture);
            const QSize size = first ? PreviewPageSize(*first, FirstZoom) : QSize();
            vista.copia = PageView::deviceSize(size, m_entrada.ratio);
            vista.ratio = m_entrada.ratio;
            {
                const std::lock_guard<std::mutex> hold(m_lock);
                m_vista = std::move(vista);
                m_compuesta = true;
            }
            m_hecho.notify_all();
            QImage copia;
            try {
                if (first)
                    copia = PageView::drawCopy(first, size, m_entrada.ratio);
            } catch (...) {
                // No copy: the window draws the page itself.
            }
            // The drawings' renderers were made here: from now on the window's thread draws
            // them (another zoom, another page, printing) and lets them go.
            for (const PagePicture* picture : pictures)
                picture->moveToThread(m_destino);
            const std::lock_guard<std::mutex> hold(m_lock);
            m_copia = std::move(copia);
        }
    } catch (...) {
        // Nothing is left to take: the window reads and composes the file itself, and meets
        // the same trouble where it always has.
    }
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_leida = true;
        m_compuesta = true;
        m_acabada = true;
    }
    m_hecho.notify_all();
}

std::optional<VistaAnticipada::Lectura> VistaAnticipada::tomarLectura(const QString& path) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_turno != Turno::Lectura || path != m_entrada.path) {
        m_turno = Turno::Ninguno;
        return std::nullopt;
    }
    m_hecho.wait(hold, [this] { return m_leida; });
    m_turno = Turno::Vista;
    return std::exchange(m_lectura, std::nullopt);
}

std::optional<VistaAnticipada::Vista> VistaAnticipada::tomarVista(const QString& programFolder,
                                                                  const Estilo& estilo) {
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_turno != Turno::Vista)
        return std::nullopt;
    m_turno = Turno::Ninguno;
    if (programFolder != m_entrada.programFolder || estilo != m_entrada.estilo)
        return std::nullopt;
    m_hecho.wait(hold, [this] { return m_compuesta; });
    std::optional<Vista> vista = std::exchange(m_vista, std::nullopt);
    if (vista)
        m_turno = Turno::Copia;
    return vista;
}

QImage VistaAnticipada::tomarCopia() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_hecho.wait(hold, [this] { return m_acabada; });
    if (m_turno != Turno::Copia)
        return QImage();
    m_turno = Turno::Ninguno;
    return std::exchange(m_copia, QImage());
}

void VistaAnticipada::esperarDibujo() {
    std::unique_lock<std::mutex> hold(m_lock);
    m_hecho.wait(hold, [this] { return m_acabada; });
}

void VistaAnticipada::soltar() {
    const std::lock_guard<std::mutex> hold(m_lock);
    if (m_turno != Turno::Copia)
        m_turno = Turno::Ninguno;
}

} // namespace velkaro
