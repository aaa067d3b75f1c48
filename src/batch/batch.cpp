#include "batch/batch.h"

#include "batch/conversion.h"
#include "batch/inputs.h"
#include "cfdi/invoicefile.h"
#include "document/nativepath.h"
#include "export/exportcache.h"
#include "export/outputfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace velkaro::batch {

namespace {

// An output whose content is made and that waits to take its name: the flush to disk and the
// naming are left to the run's committer (see Committer).
struct Pending {
    std::unique_ptr<OutputFile> file;
    QString path;
    int set = 0; // after a failure, the later outputs of its set are dropped (a PNG set)
};

// A long set of page images is named as it goes, this many files at a time: each waiting file
// is held open.
constexpr std::size_t MaxPending = 8;

// What a worker hands back: the result, or word that the layout file could not be read (which
// stops the whole run, as no 3.2 page can be drawn). An input that reached its outputs has its
// outcome set only once they have their names (finish).
struct Done {
    std::int64_t sequence = 0;
    ItemResult result;
    bool dropped = false; // cancelled while being written: not reported
    QString layoutFailure;

    bool converted = false;       // read as an invoice: its outcome comes from its outputs
    std::vector<Pending> pending; // outputs made, in the order they are to be named
    QStringList messages;         // in the order they arose
    QStringList notes;            // told after every output's message
    bool failed = false;          // an output could not be written
    bool existed = false;         // an output was there already
};

// Counts what became of one output of done. False when it was not written (nor there already).
bool told(Done& done, const std::atomic<bool>& cancel, const QString& path, OutputResult result,
          const QString& reason) {
    switch (result) {
    case OutputResult::Written:
        done.result.outputs << path;
        return true;
    case OutputResult::Exists:
        done.existed = true;
        done.messages << QStringLiteral("%1 ya existe").arg(DisplayPath(path));
        return true;
    case OutputResult::Failed:
        break;
    }
    if (cancel.load())
        done.dropped = true;
    else {
        done.failed = true;
        done.messages
            << QStringLiteral("No se puede escribir %1: %2").arg(DisplayPath(path), reason);
    }
    return false;
}

// Names every output waiting in done, in order; after a failure the rest of its set is dropped.
// Returns the sets that lost an output.
int namePending(Done& done, const std::atomic<bool>& cancel) {
    int broken = 0;
    for (Pending& p : done.pending) {
        if (cancel.load()) {
            p.file->cancel();
            done.dropped = true;
            continue;
        }
        if (broken & p.set) {
            p.file->cancel();
            continue;
        }
        const OutputResult named = p.file->commit();
        if (!told(done, cancel, p.path, named, p.file->reason()))
            broken |= p.set;
    }
    done.pending.clear();
    return broken;
}

// Names the outputs the worker made, in order, and sets the input's outcome from them. An input
// is written only when every output has its name: an image set has its first page named last,
// and a set whose page fails keeps none of the pages after it.
void finish(Done& done, const std::atomic<bool>& cancel) {
    namePending(done, cancel);
    if (!done.converted || done.dropped)
        return;
    ItemResult& r = done.result;
    r.outcome = done.failed    ? Outcome::WriteFailed
                : done.existed ? Outcome::Exists
                               : Outcome::Written;
    r.message = (done.messages + done.notes).join(QStringLiteral("; "));
}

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
        // An input not even read is summarised as unreadable, with why.
        const auto unreadable = [&](const QString& message) {
            r.outcome = Outcome::Unreadable;
            r.message = message;
            if (m_options.resumir)
                r.resumen = std::make_shared<const ResumenDocumento>(
                    ResumenDocumento{FilaIlegible(input.name, message), {}, {}, {}, {}});
            return std::move(done);
        };
        if (!input.failure.isEmpty())
            return unreadable(input.failure);
        const QString reason =
            input.inArchive ? (input.bytes.isEmpty() ? QStringLiteral("está vacío") : QString())
                            : cfdi::UnreadableReason(input.path);
        if (!reason.isEmpty())
            return unreadable(QStringLiteral("Error leyendo archivo: %1").arg(reason));
        // Run again over the same inputs (after an interruption, say), a batch skips at once
        // the inputs whose every output is there; one that only summarises reads them all.
        if (!m_options.force && !m_options.resumir && allOutputsExist(input.relative)) {
            r.outcome = Outcome::Exists;
            r.message = QStringLiteral("sus salidas ya existen");
            return done;
        }
        ConversionRequest request;
        request.json =
            m_options.jsonDir.isEmpty()
                ? QString()
                : QDir(m_options.jsonDir).filePath(input.relative + QStringLiteral(".json"));
        request.pdf =
            m_options.pdfDir.isEmpty()
                ? QString()
                : QDir(m_options.pdfDir).filePath(input.relative + QStringLiteral(".pdf"));
        request.png =
            m_options.pngDir.isEmpty()
                ? QString()
                : QDir(m_options.pngDir).filePath(input.relative + QStringLiteral(".png"));
        request.dpi = m_options.dpi;
        request.verify = m_options.verify;
        request.programFolder = m_options.programFolder;
        request.estilo = m_options.estilo;
        request.satFolders = m_options.satFolders;
        request.title = DisplayPath(QFileInfo(input.name).fileName());
        request.pixelAdvice = QStringLiteral("use una resolución menor con --dpi.");
        request.firstPageLast = true;
        request.cache = &m_cache;
        if (m_options.resumir)
            request.onRead = [&](const cfdi::InvoiceRead& read,
                                 const std::optional<verify::VerificacionSello>& sello) {
                const auto resultado = sello ? std::optional(sello->resultado()) : std::nullopt;
                auto resumen = std::make_shared<ResumenDocumento>();
                if (m_options.detallar)
                    *resumen = Resumir(input.name, read, resultado);
                else
                    resumen->fila = ResumirLectura(input.name, read, resultado);
                r.resumen = std::move(resumen);
            };
        QStringList& messages = done.messages;

        // Makes one output, to be named by finish; a cancelled run drops it whole. False when
        // it could not be made (nor was there already), or an output named early failed.
        const OutputSink output = [&](const QString& path, int set,
                                      const OutputWriter& write) -> bool {
            if (m_cancel.load()) {
                done.dropped = true;
                return false;
            }
            const QFileInfo info(path);
            if (!MakeFolders(info.absolutePath())) {
                done.failed = true;
                messages << QStringLiteral("No se puede crear la carpeta %1")
                                .arg(DisplayPath(QDir::toNativeSeparators(info.absolutePath())));
                return false;
            }
            auto file = std::make_unique<OutputFile>();
            OutputResult opened = file->open(path, QStringList{input.path} + m_arguments,
                                             m_options.force ? Existing::Replace : Existing::Keep);
            if (opened == OutputResult::Written) {
                // A run cancelled meanwhile keeps nothing of this output.
                if (file->fill([&](QIODevice& d) { return write(d) && !m_cancel.load(); })) {
                    // Named and closed on the committer's thread: the device leaves this
                    // one's.
                    file->device().moveToThread(nullptr);
                    done.pending.push_back(Pending{std::move(file), path, set});
                    if (done.pending.size() < MaxPending)
                        return true;
                    return (namePending(done, m_cancel) & set) == 0 && !done.dropped;
                }
                opened = file->commit(false);
            }
            return told(done, m_cancel, path, opened, file->reason());
        };

        InvoiceSource source{input.path, input.bytes, input.inArchive};
        input.bytes = QByteArray(); // held by the source until the read is done
        Conversion c = ConvertInvoice(source, request, output);
        source = InvoiceSource();
        for (const QString& warning : c.warnings)
            std::fprintf(stderr, "%s\n", warning.toLocal8Bit().constData());
        switch (c.status) {
        case Conversion::Status::Unreadable:
            r.outcome = Outcome::Unreadable;
            r.message = c.message;
            return done;
        case Conversion::Status::NotInvoice:
            r.outcome = Outcome::NotInvoice;
            r.message = c.message;
            return done;
        case Conversion::Status::NoLayout:
            done.layoutFailure = c.message;
            done.dropped = true;
            return done;
        case Conversion::Status::Converted:
            break;
        }
        done.converted = true;
        r.uuid = c.uuid;
        r.borrador = !c.draft.isEmpty();
        if (r.borrador)
            done.notes << c.draft;
        r.verificacion = std::move(c.verificacion);
        // In the order they arose: the amounts not read, the outputs, then what the conversion
        // refused.
        messages = c.readWarnings + messages + c.messages;
        for (const QString& note : {c.overflow, c.stopped})
            if (!note.isEmpty())
                done.notes << note;
        if (c.failed)
            done.failed = true;
        // The report needs the checks only, not the chains they were made on.
        if (r.verificacion) {
            r.verificacion->cadenaOriginal.clear();
            r.verificacion->cadenaTimbre.clear();
        }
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

// Names the outputs of every converted input on a thread of its own, then delivers its result.
// Workers hand their inputs over and go on converting; what waits is taken as one group and
// flushed to disk together (OutputFile::flushTogether), where flushing each file as it comes
// would wait on the disk every time. Workers wait while MaxWaitingFiles are waiting, so that
// few files stay open.
class Committer {
public:
    Committer(const std::atomic<bool>& cancel, std::function<void(Done&&)> deliver)
        : m_cancel(cancel), m_deliver(std::move(deliver)), m_thread([this] { run(); }) {}
    ~Committer() {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Committer(const Committer&) = delete;
    Committer& operator=(const Committer&) = delete;

    void push(Done done) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_queue.empty() || m_files < MaxWaitingFiles; });
        m_files += done.pending.size();
        m_queue.push_back(std::move(done));
        m_wake.notify_all();
    }

private:
    static constexpr std::size_t MaxWaitingFiles = 64;
    static constexpr std::size_t GroupFiles = 32;
    static constexpr std::chrono::milliseconds GroupWait{10};

    void run() {
        for (;;) {
            std::deque<Done> group;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return !m_queue.empty() || m_closing; });
                if (m_queue.empty())
                    return;
                // A moment for the group to grow: one flush then serves more files.
                m_wake.wait_for(lock, GroupWait,
                                [&] { return m_files >= GroupFiles || m_closing; });
                group.swap(m_queue);
                m_files = 0;
            }
            m_wake.notify_all();
            std::vector<OutputFile*> files;
            for (Done& done : group)
                for (Pending& p : done.pending)
                    files.push_back(p.file.get());
            if (!m_cancel.load())
                OutputFile::flushTogether(files);
            for (Done& done : group) {
                finish(done, m_cancel);
                m_deliver(std::move(done));
            }
        }
    }

    const std::atomic<bool>& m_cancel;
    std::function<void(Done&&)> m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Done> m_queue;
    std::size_t m_files = 0; // waiting in m_queue
    bool m_closing = false;
    std::thread m_thread; // last: started once the rest is set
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

    // Every worker holds a few finished files open until they are named (see Committer): the
    // process may hold as many descriptors as the system lets it.
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    InputSequence sequence(inputs, options.recursive, list);
    sequence.setShard(options.shard, options.shards);
    observer.total(sequence.count());

    const int jobs = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
    // Inputs wait in a short queue; results come back out of order and are told in order.
    // Both stay a few per worker, plus a group being flushed, whatever the number of inputs.
    const std::int64_t window = std::int64_t(jobs) * 4 + 64; // 64: a group being flushed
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

    // An input is told once its outputs have their names.
    Committer committer(cancel, [&](Done&& done) {
        {
            std::lock_guard lock(mutex);
            results.emplace(done.sequence, std::move(done));
            --busy;
        }
        wake.notify_all();
    });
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
                committer.push(worker.convert(input));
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
