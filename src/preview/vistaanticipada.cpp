#include "preview/vistaanticipada.h"

#include "compose/numberforms.h"
#include "preview/pageview.h"
#include "preview/previewform.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QThread>
#include <utility>
#include <variant>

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
            Documento& document = vista.rendering.document;
            if (!document.isEmpty()) {
                const Hoja& first = document.page(0);
                vista.copia =
                    PageView::drawCopy(&first, PreviewPageSize(first, FirstZoom), m_entrada.ratio);
            }
            // The drawings' renderers were made here: from now on the window's thread draws
            // them (another zoom, another page, printing) and lets them go.
            for (int i = 0; i < document.pageCount(); ++i)
                for (const Hoja::Item& item : document.page(i).items())
                    if (const auto* picture = std::get_if<Hoja::PictureItem>(&item))
                        picture->picture.moveToThread(m_destino);
            const std::lock_guard<std::mutex> hold(m_lock);
            m_vista = std::move(vista);
        }
    } catch (...) {
        // Nothing is left to take: the window reads and composes the file itself, and meets
        // the same trouble where it always has.
    }
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_leida = true;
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
    m_hecho.wait(hold, [this] { return m_acabada; });
    return std::exchange(m_vista, std::nullopt);
}

void VistaAnticipada::soltar() {
    const std::lock_guard<std::mutex> hold(m_lock);
    m_turno = Turno::Ninguno;
}

} // namespace velkaro
