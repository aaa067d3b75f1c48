#include "batch.h"

#include "cfdireader.h"
#include "comprobantejson.h"
#include "exportcache.h"
#include "facturajson.h"
#include "inputs.h"
#include "invoicefile.h"
#include "nativepath.h"
#include "outputfile.h"
#include "pageexport.h"
#include "previewdocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace velkaro::batch {

namespace {

// Messages of the render pass: a batch shows none.
class QuietMessages : public Messages {
public:
    void show(const QString&, MsgIcon, const QString&) override {}
};

QString uuidOf(const cfdi::InvoiceRead& read, const Factura& factura) {
    if (read.comprobante) {
        const cfdi::TimbreFiscalDigital* timbre = read.comprobante->timbre();
        return timbre ? timbre->UUID : QString();
    }
    // The stamp's chain: ||version|UUID|...
    return factura.CadenaTimbre.section(u'|', 3, 3);
}

QString pixelsMessage(int pages, int dpi, qint64 pixels) {
    return QStringLiteral("Las imágenes de este documento sumarían %1 millones de píxeles (%2 "
                          "páginas a %3 ppp) y el máximo es %4 millones: use una resolución "
                          "menor con --dpi.")
        .arg((pixels + 999'999) / 1'000'000)
        .arg(pages)
        .arg(dpi)
        .arg(MaxImageExportPixels / 1'000'000);
}

// What a worker hands back: the result, or word that the layout file could not be read (which
// stops the whole run, as no 3.2 page can be drawn).
struct Done {
    std::int64_t sequence = 0;
    ItemResult result;
    bool dropped = false; // cancelled while being written: not reported
    QString layoutFailure;
};

// One worker: converts inputs one after the other.
class Worker {
public:
    // arguments: the files named on the command line, never written over by any output.
    Worker(const Options& options, const QStringList& arguments, const std::atomic<bool>& cancel)
        : m_options(options), m_arguments(arguments), m_cancel(cancel) {}

    Done convert(Input& input) {
        Done done;
        done.sequence = input.sequence;
        ItemResult& r = done.result;
        r.input = input.name;
        if (!input.failure.isEmpty()) {
            r.outcome = Outcome::Unreadable;
            r.message = input.failure;
            return done;
        }
        const QString reason =
            input.inArchive ? (input.bytes.isEmpty() ? QStringLiteral("está vacío") : QString())
                            : cfdi::UnreadableReason(input.path);
        if (!reason.isEmpty()) {
            r.outcome = Outcome::Unreadable;
            r.message = QStringLiteral("Error leyendo archivo: %1").arg(reason);
            return done;
        }
        // Run again over the same inputs (after an interruption, say), a batch skips at once
        // the inputs whose every output is there.
        if (!m_options.force && allOutputsExist(input.relative)) {
            r.outcome = Outcome::Exists;
            r.message = QStringLiteral("sus salidas ya existen");
            return done;
        }
        Factura factura;
        ClearFactura(factura);
        // A file's bytes are kept from its read when its seal is to be checked on them.
        const cfdi::InvoiceRead read =
            input.inArchive ? cfdi::ReadInvoiceBytes(input.bytes, factura, cfdi::PanelTexts::Skip)
                            : cfdi::ReadInvoiceFile(input.path, factura, cfdi::PanelTexts::Skip,
                                                    m_options.verify ? &input.bytes : nullptr);
        if (m_options.verify && read.outcome == cfdi::InvoiceOutcome::Read)
            r.verificacion = verify::VerificarSello(input.bytes, m_options.satFolders);
        input.bytes = QByteArray(); // the file's bytes are not needed past the read
        switch (read.outcome) {
        case cfdi::InvoiceOutcome::LoadFailed:
            r.outcome = Outcome::Unreadable;
            r.message =
                QStringLiteral("%1: %2").arg(read.message, cfdi::ParserReason(read.parserError));
            return done;
        case cfdi::InvoiceOutcome::TooLarge:
            r.outcome = Outcome::Unreadable;
            r.message = read.message;
            return done;
        case cfdi::InvoiceOutcome::NotInvoice:
        case cfdi::InvoiceOutcome::NotStamped:
            r.outcome = Outcome::NotInvoice;
            r.message = read.message;
            return done;
        case cfdi::InvoiceOutcome::Read:
            break;
        }
        r.uuid = uuidOf(read, factura);
        QStringList messages;
        if (read.comprobante)
            for (const cfdi::ImporteIlegible& i : read.comprobante->ImportesIlegibles)
                messages << cfdi::MsgImporteIlegible(i);

        bool failed = false;
        bool existed = false;
        // Writes one output; a cancelled run drops it whole. False when it was not written
        // (nor there already).
        const auto output = [&](const QString& path, const OutputWriter& write) -> bool {
            if (m_cancel.load()) {
                done.dropped = true;
                return false;
            }
            const QFileInfo info(path);
            if (!MakeFolders(info.absolutePath())) {
                failed = true;
                messages << QStringLiteral("No se puede crear la carpeta %1")
                                .arg(DisplayPath(QDir::toNativeSeparators(info.absolutePath())));
                return false;
            }
            QString reason;
            const OutputResult written = WriteOutputFile(
                path, QStringList{input.path} + m_arguments,
                [&](QIODevice& d) {
                    // A run cancelled meanwhile keeps nothing of this output.
                    return write(d) && !m_cancel.load();
                },
                reason, m_options.force ? Existing::Replace : Existing::Keep);
            switch (written) {
            case OutputResult::Written:
                r.outputs << path;
                break;
            case OutputResult::Exists:
                existed = true;
                messages << QStringLiteral("%1 ya existe").arg(DisplayPath(path));
                break;
            case OutputResult::Failed:
                if (m_cancel.load()) {
                    done.dropped = true;
                    return false;
                }
                failed = true;
                messages
                    << QStringLiteral("No se puede escribir %1: %2").arg(DisplayPath(path), reason);
                return false;
            }
            return true;
        };

        if (!m_options.jsonDir.isEmpty())
            output(QDir(m_options.jsonDir).filePath(input.relative + QStringLiteral(".json")),
                   [&](QIODevice& d) {
                       JsonMembers checks;
                       if (r.verificacion)
                           checks = [&](JsonWriter& w) {
                               w.key(u"Verificacion");
                               verify::EscribirJson(w, *r.verificacion);
                           };
                       if (read.comprobante)
                           return cfdi::ComprobanteToJson(*read.comprobante, d, checks);
                       const QByteArray json = FacturaToJson(factura, checks);
                       return d.write(json) == json.size();
                   });

        if (!m_options.pdfDir.isEmpty() || !m_options.pngDir.isEmpty()) {
            QuietMessages quiet;
            Documento doc;
            const StandalonePage page =
                RenderInvoicePage(doc, factura, m_options.programFolder, quiet,
                                  read.comprobante ? &*read.comprobante : nullptr, &m_cache);
            if (page.layout.failed()) {
                done.layoutFailure = page.layout.failureText();
                done.dropped = true;
                return done;
            }
            if (!m_options.pdfDir.isEmpty())
                output(QDir(m_options.pdfDir).filePath(input.relative + QStringLiteral(".pdf")),
                       [&](QIODevice& d) {
                           return WriteDocumentPdf(
                               doc, d, DisplayPath(QFileInfo(input.name).fileName()), &m_cache);
                       });
            if (!m_options.pngDir.isEmpty()) {
                const qint64 pixels = PageImagePixels(m_options.dpi) * doc.pageCount();
                if (pixels > MaxImageExportPixels) {
                    failed = true;
                    messages << pixelsMessage(doc.pageCount(), m_options.dpi, pixels);
                } else {
                    const QStringList paths = PageImagePaths(
                        QDir(m_options.pngDir).filePath(input.relative + QStringLiteral(".png")),
                        doc.pageCount());
                    // The first page is written last, and only after all the others: it is there
                    // only when the whole set is, so a run that was interrupted or failed is
                    // completed by the next one.
                    for (int n = 1; n <= paths.size(); ++n) {
                        const int i = n % paths.size();
                        if (!output(paths[i], [&](QIODevice& d) {
                                const QImage image = RenderPageImage(doc.page(i), m_options.dpi);
                                return !image.isNull() && WritePng(image, d);
                            }))
                            break;
                    }
                }
            }
            if (page.ExcedeMaxProd)
                messages << OverflowMessage(factura.NumConceptos, page.MaxProd);
            if (!page.stopped.isEmpty())
                messages << page.stopped;
        }
        // The report needs the checks only, not the chains they were made on.
        if (r.verificacion) {
            r.verificacion->cadenaOriginal.clear();
            r.verificacion->cadenaTimbre.clear();
        }
        r.outcome = failed ? Outcome::WriteFailed : existed ? Outcome::Exists : Outcome::Written;
        r.message = messages.join(QStringLiteral("; "));
        return done;
    }

private:
    bool allOutputsExist(const QString& relative) const {
        const auto exists = [&](const QString& folder, const char* extension) {
            struct stat st {};
            return ::stat(EncodePath(QDir(folder).filePath(relative + QLatin1String(extension)))
                              .constData(),
                          &st) == 0;
        };
        if (!m_options.pdfDir.isEmpty() && !exists(m_options.pdfDir, ".pdf"))
            return false;
        if (!m_options.jsonDir.isEmpty() && !exists(m_options.jsonDir, ".json"))
            return false;
        // The images of one page, or the first of several (written last, after all the others).
        if (!m_options.pngDir.isEmpty() && !exists(m_options.pngDir, ".png") &&
            !exists(m_options.pngDir, "-1.png"))
            return false;
        return true;
    }

    const Options& m_options;
    const QStringList& m_arguments;
    const std::atomic<bool>& m_cancel;
    // The layout, background and fonts, loaded once per worker and used for every input.
    ExportCache m_cache;
};

// Makes an output folder, and proves it can be written by making a file in it.
QString prepareFolder(const QString& folder) {
    if (folder.isEmpty())
        return {};
    struct stat st {};
    if (::stat(EncodePath(folder).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
        return QStringLiteral("No se puede escribir en %1: no es una carpeta")
            .arg(DisplayPath(folder));
    if (!MakeFolders(folder))
        return QStringLiteral("No se puede crear la carpeta %1").arg(DisplayPath(folder));
    QString reason;
    const QString probe = QDir(folder).filePath(QStringLiteral(".velkaro-prueba"));
    const OutputResult r = WriteOutputFile(
        probe, QString(), [](QIODevice&) { return true; }, reason, Existing::Keep);
    if (r == OutputResult::Written)
        std::remove(EncodePath(probe).constData());
    else if (r == OutputResult::Failed)
        return QStringLiteral("No se puede escribir en la carpeta %1: %2")
            .arg(DisplayPath(folder), reason);
    return {};
}

} // namespace

QString OutcomeKey(Outcome outcome) {
    switch (outcome) {
    case Outcome::Written:
        return QStringLiteral("escrito");
    case Outcome::Exists:
        return QStringLiteral("ya_existe");
    case Outcome::NotInvoice:
        return QStringLiteral("no_es_factura");
    case Outcome::Unreadable:
        return QStringLiteral("ilegible");
    case Outcome::WriteFailed:
        return QStringLiteral("no_escrito");
    }
    return {};
}

Summary Run(const Options& options, const QStringList& inputs, Observer& observer,
            const std::atomic<bool>& cancel, QIODevice* list) {
    QElapsedTimer clock;
    clock.start();
    Summary summary;
    for (const QString& folder : {options.pdfDir, options.pngDir, options.jsonDir}) {
        const QString problem = prepareFolder(folder);
        if (!problem.isEmpty()) {
            summary.stop = Summary::Stop::OutputFolder;
            summary.message = problem;
            return summary;
        }
    }

    InputSequence sequence(inputs, options.recursive, list);
    sequence.setShard(options.shard, options.shards);
    observer.total(sequence.count());

    const int jobs = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
    // Inputs wait in a short queue; results come back out of order and are told in order.
    // Both stay a few per worker whatever the number of inputs.
    const std::int64_t window = std::int64_t(jobs) * 4;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Input> queue;
    std::map<std::int64_t, Done> results;
    int busy = 0; // inputs being converted
    bool noMoreInputs = false;

    QStringList arguments;
    for (const QString& input : inputs) {
        struct stat st {};
        if (::stat(EncodePath(input).constData(), &st) == 0 && S_ISREG(st.st_mode))
            arguments << input;
    }

    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(jobs));
    for (int i = 0; i < jobs; ++i)
        workers.emplace_back([&] {
            Worker worker(options, arguments, cancel);
            for (;;) {
                Input input;
                {
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [&] { return !queue.empty() || noMoreInputs; });
                    if (queue.empty())
                        return;
                    input = std::move(queue.front());
                    queue.pop_front();
                    ++busy;
                }
                Done done = worker.convert(input);
                {
                    std::lock_guard lock(mutex);
                    results.emplace(done.sequence, std::move(done));
                    --busy;
                }
                wake.notify_all();
            }
        });

    // Tells one result; a run stopped by its layout file tells nothing more.
    const auto tell = [&](Done& done) {
        if (!done.layoutFailure.isEmpty() && summary.stop == Summary::Stop::None) {
            summary.stop = Summary::Stop::Layout;
            summary.message = done.layoutFailure;
        }
        if (done.dropped || summary.stop != Summary::Stop::None)
            return;
        ++summary.counts[static_cast<int>(done.result.outcome)];
        ++summary.done;
        observer.finished(done.result, summary.done);
    };

    std::int64_t dispatched = 0;
    std::int64_t told = 0;
    for (;;) {
        const bool stopping = cancel.load() || summary.stop != Summary::Stop::None;
        // Hand out inputs while the window has room.
        while (!noMoreInputs && !stopping && dispatched - told < window) {
            std::optional<Input> next = sequence.next();
            std::lock_guard lock(mutex);
            if (!next) {
                noMoreInputs = true;
                break;
            }
            next->sequence = dispatched++;
            queue.push_back(std::move(*next));
            wake.notify_one();
        }
        std::unique_lock lock(mutex);
        if (stopping) {
            noMoreInputs = true;
            queue.clear(); // not started: never told
        }
        if (noMoreInputs)
            wake.notify_all();
        wake.wait_for(lock, std::chrono::milliseconds(100), [&] {
            return results.count(told) > 0 || (noMoreInputs && queue.empty() && busy == 0);
        });
        // Tell what is done, in order.
        for (auto it = results.find(told); it != results.end(); it = results.find(told)) {
            Done done = std::move(it->second);
            results.erase(it);
            ++told;
            lock.unlock();
            tell(done);
            lock.lock();
        }
        if (noMoreInputs && queue.empty() && busy == 0)
            break;
    }
    for (std::thread& t : workers)
        t.join();
    // After a stop, inputs taken out of the queue leave gaps: the rest is told in order.
    for (auto& [sequenceNumber, done] : results)
        tell(done);
    summary.cancelled = cancel.load() && summary.stop == Summary::Stop::None;
    summary.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return summary;
}

} // namespace velkaro::batch
