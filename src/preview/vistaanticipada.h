#pragma once

#include "cfdi/invoicefile.h"
#include "compose/estilo.h"
#include "compose/layoutpass.h"
#include "compose/renderdocument.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class QThread;

namespace velkaro {

// The invoice the window opens with, made ready on a thread of its own while the window is
// being built: read as the window reads a file, composed as the preview composes it, and its
// first page drawn as the preview first shows it (at 100 %). The window takes each piece when
// it comes to it, in place of doing that work itself, and a take waits for the thread. The
// pieces go together: the document only after its read was taken, and only for the look and
// program folder it was composed with, the copy of its first page only after the document;
// whatever is not taken is dropped.
//
// The document is handed over as soon as it is composed, while the thread still draws its first
// page: until esperarDibujo (or tomarCopia) returns, the window only reads the document's sizes
// and texts; it neither draws it (its pictures are the thread's) nor lets it go.
class VistaAnticipada {
public:
    // What the thread works from.
    struct Entrada {
        QString path;          // the file, as the window opens it
        QString programFolder; // where the layout file and the background picture are
        Estilo estilo;         // the user's look
        qreal ratio = 1;       // the screen's device pixels a pixel
    };
    // A file read: what ReadInvoiceFile gives (panel texts built), and the bytes read.
    struct Lectura {
        cfdi::InvoiceRead result;
        QByteArray bytes;
    };
    // The document composed, the layout as its load left it (the window's, from then on),
    // and the size its first page's copy at 100 % is drawn at (device pixels, and device pixels
    // a pixel; empty when it has no page).
    struct Vista {
        Rendering rendering;
        LayoutState layout;
        QSize copia;
        qreal ratio = 1;
    };

    // Starts the thread. The application must exist (composing measures text) and the
    // caller's thread is the one that takes the pieces: the drawings' renderers go to it.
    explicit VistaAnticipada(Entrada entrada);
    // Waits for the thread.
    ~VistaAnticipada();
    VistaAnticipada(const VistaAnticipada&) = delete;
    VistaAnticipada& operator=(const VistaAnticipada&) = delete;

    // The read of path, when path is the file read and nothing was taken or dropped before;
    // any other path drops every piece.
    std::optional<Lectura> tomarLectura(const QString& path);
    // The document of the read taken, when it was composed for programFolder and estilo;
    // once. It waits for the document to be composed, not for its page to be drawn.
    std::optional<Vista> tomarVista(const QString& programFolder, const Estilo& estilo);
    // The copy of the first page of the document taken, once it is drawn (null when it could
    // not be, or the document was not taken); once.
    QImage tomarCopia();
    // Waits until the thread no longer draws: the document taken is the window's alone.
    void esperarDibujo();
    // Drops what was not taken: the window is done with the file it opened. The copy of a
    // document taken stays for that document.
    void soltar();

private:
    void trabajar();

    const Entrada m_entrada;
    QThread* const m_destino;                            // the thread the drawings go to
    enum class Turno { Lectura, Vista, Copia, Ninguno }; // what can be taken now
    std::mutex m_lock;
    std::condition_variable m_hecho;
    Turno m_turno = Turno::Lectura;
    bool m_leida = false;     // the thread has read the file
    bool m_compuesta = false; // the thread has composed the document (or will not)
    bool m_acabada = false;   // the thread has ended
    std::optional<Lectura> m_lectura;
    std::optional<Vista> m_vista;
    QImage m_copia;
    std::thread m_hilo;
};

} // namespace velkaro
