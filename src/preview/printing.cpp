#include "preview/printing.h"

#include "page/pagesize.h"

#include <QDeadlineTimer>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>
#include <algorithm>
#include <cups/cups.h>
#include <optional>
#include <vector>

namespace velkaro {

namespace {

// How long the jobs of one print are watched, all copies together, and how often a job is
// looked at. A printer that fails a job takes a few seconds to give up on it; a slow one may
// take minutes to print it, and each later copy waits behind the one before.
constexpr int JobWatchMs = 8000;
constexpr int JobPollMs = 100;
// The scheduler lists a job as soon as it takes it in; one not there by then was refused.
constexpr int JobAppearMs = 2000;

// A queue as Qt names it, "queue" or "queue/instance", split for CUPS.
struct QueueName {
    QByteArray queue, instance;
    explicit QueueName(const QString& printer) {
        const qsizetype slash = printer.indexOf(u'/');
        queue = printer.left(slash).toUtf8();
        if (slash >= 0)
            instance = printer.mid(slash + 1).toUtf8();
    }
};

// What the scheduler says of a queue; nothing when it does not answer.
struct QueueState {
    bool accepting = true; // new jobs are taken in
    bool paused = false;   // stopped: jobs wait in the queue until it is resumed
};

std::optional<QueueState> queueState(const QueueName& name) {
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.queue.constData(),
                         name.instance.isEmpty() ? nullptr : name.instance.constData());
    if (!dest)
        return std::nullopt;
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    QueueState s;
    s.accepting = !accepting || qstrcmp(accepting, "false") != 0;
    s.paused = state && QByteArray(state).toInt() == IPP_PSTATE_STOPPED;
    cupsFreeDests(1, dest);
    return s;
}

struct QueueJob {
    int id;
    QString title;
    ipp_jstate_t state;
};

// This user's jobs on the queue, finished ones included; nothing when the scheduler does not
// answer.
std::optional<std::vector<QueueJob>> jobsOn(const QueueName& name) {
    cups_job_t* jobs = nullptr;
    const int n =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.queue.constData(), 1, CUPS_WHICHJOBS_ALL);
    if (n < 0)
        return std::nullopt;
    std::vector<QueueJob> list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.push_back({jobs[i].id, QString::fromUtf8(jobs[i].title), jobs[i].state});
    cupsFreeJobs(n, jobs);
    return list;
}

// What became of the job of one copy.
enum class JobFate { Unknown, Missing, Sent, Held, Aborted, Canceled, Stopped };

// Finds the job a copy just sent became, the newest job titled title that was not among
// before, and follows it until it ends, waits in a paused queue or watch expires.
JobFate followJob(const QueueName& name, const QString& title, const std::vector<QueueJob>& before,
                  bool paused, const QDeadlineTimer& watch) {
    const QDeadlineTimer appear(JobAppearMs);
    for (;;) {
        const auto jobs = jobsOn(name);
        if (!jobs)
            return JobFate::Unknown;
        const QueueJob* job = nullptr;
        for (const QueueJob& j : *jobs) {
            const bool old = std::any_of(before.begin(), before.end(),
                                         [&](const QueueJob& b) { return b.id == j.id; });
            if (!old && (title.isEmpty() || j.title == title) && (!job || j.id > job->id))
                job = &j;
        }
        const bool late = watch.hasExpired();
        if (job) {
            switch (job->state) {
            case IPP_JSTATE_ABORTED:
                return JobFate::Aborted;
            case IPP_JSTATE_CANCELED:
                return JobFate::Canceled;
            case IPP_JSTATE_COMPLETED:
                return JobFate::Sent;
            case IPP_JSTATE_STOPPED: // by an error, a filter that failed: it stays there
                return JobFate::Stopped;
            case IPP_JSTATE_HELD: // until it is released
                return JobFate::Held;
            default: // pending or processing
                if (job->state == IPP_JSTATE_PENDING && paused)
                    return JobFate::Held;
                if (late) {
                    const auto state = queueState(name);
                    return state && state->paused ? JobFate::Held : JobFate::Sent;
                }
            }
        } else if (appear.hasExpired()) {
            return JobFate::Missing;
        }
        QThread::msleep(JobPollMs);
    }
}

// The paper a copy asks for: the page's own (Letter or A4) when the printer offers it (or says
// nothing of its papers); otherwise the paper the queue defaults to, the one it is loaded with.
QPageSize paperFor(const QPrinterInfo& info, const Hoja& page) {
    const QPageSize letter(
        &PaperOfPage(page.width(), page.height()) == &A4Paper ? QPageSize::A4 : QPageSize::Letter);
    const QList<QPageSize> sizes = info.supportedPageSizes();
    if (sizes.isEmpty() || std::any_of(sizes.begin(), sizes.end(), [&](const QPageSize& s) {
            return s.isEquivalentTo(letter);
        }))
        return letter;
    const QPageSize fallback = info.defaultPageSize();
    return fallback.isValid() ? fallback : sizes.first();
}

} // namespace

PagePlacement PlacePage(QSizeF printable, double dotsPerInch, QSizeF page) {
    // Pages are drawn at twice their printed size: half a twip of one is one twip.
    PagePlacement place;
    place.scale = dotsPerInch / 1440.0 / ZoomFactor;
    if (printable.isEmpty())
        return place;
    const QSizeF printed(page.width() * dotsPerInch / 1440.0, page.height() * dotsPerInch / 1440.0);
    const double fit =
        std::min({1.0, printable.width() / printed.width(), printable.height() / printed.height()});
    place.scale *= fit;
    place.offset = QPointF((printable.width() - printed.width() * fit) / 2,
                           (printable.height() - printed.height() * fit) / 2);
    return place;
}

bool PrintServiceRunning() {
    // cupsServer() is the scheduler's address as CUPS_SERVER, client.conf or the default
    // local socket say; a connection refused there means no scheduler is listening.
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

QStringList InstalledPrinters() {
    return QPrinterInfo::availablePrinterNames();
}

QString DefaultPrinter() {
    return QPrinterInfo::defaultPrinterName();
}

void ShowPrinterSetup(const QString& printer, QWidget* parent) {
    QPrinter setupPrinter(QPrinterInfo::printerInfo(printer));
    QPageSetupDialog setup(&setupPrinter, parent);
    setup.exec();
}

PrintOutcome PrintCopies(const Documento& doc, const QString& printer, const QString& title,
                         int copies, PageRange range) {
    PrintOutcome outcome;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull()) {
        outcome.error = QStringLiteral("La impresora «%1» no está instalada.").arg(printer);
        return copies > 0 ? outcome : PrintOutcome{};
    }
    const int first = range.all() ? 0 : range.from - 1;
    const int last = range.all() ? doc.pageCount() - 1 : range.to - 1;
    if (first < 0 || last < first || last >= doc.pageCount()) {
        outcome.error = QStringLiteral("El documento no tiene las páginas %1 a %2: tiene %3.")
                            .arg(range.from)
                            .arg(range.to)
                            .arg(doc.pageCount());
        return copies > 0 ? outcome : PrintOutcome{};
    }
    const QPageSize paper = paperFor(info, doc.page(first));
    const QueueName queue(printer);
    const QDeadlineTimer watch(JobWatchMs);
    for (int copy = 1; copy <= copies; ++copy) {
        const auto state = queueState(queue);
        if (state && !state->accepting) {
            outcome.error =
                QStringLiteral("La impresora «%1» no está aceptando trabajos.").arg(printer);
            return outcome;
        }
        const auto before = state ? jobsOn(queue) : std::nullopt;
        QPrinter device(info, QPrinter::HighResolution);
        device.setDocName(title);
        device.setCopyCount(1);
        device.setPageOrientation(QPageLayout::Portrait);
        device.setPageSize(paper);
        // All the sheet the printer can print on, not Qt's own margins inside it.
        device.setPageMargins(device.pageLayout().minimumMargins(), device.pageLayout().units());
        QPainter painter;
        if (!painter.begin(&device)) {
            outcome.error = QStringLiteral("No se pudo enviar la copia %1 a la impresora «%2».")
                                .arg(copy)
                                .arg(printer);
            return outcome;
        }
        const QSizeF printable = device.pageLayout().paintRectPixels(device.resolution()).size();
        bool sent = true;
        for (int i = first; i <= last && sent; ++i) {
            sent = i == first || device.newPage();
            if (!sent)
                break;
            // Each page placed by its own size (the pages of one document may be of two papers).
            const Hoja& page = doc.page(i);
            const Paper& own = PaperOfPage(page.width(), page.height());
            const PagePlacement place = PlacePage(printable, device.resolution(),
                                                  QSizeF(own.pageWidth(), own.pageHeight()));
            painter.save();
            painter.translate(place.offset);
            page.replay(painter, place.scale);
            painter.restore();
        }
        if (!sent)
            device.abort(); // no job of part of the pages
        if (!painter.end() || !sent || device.printerState() == QPrinter::Error ||
            device.printerState() == QPrinter::Aborted) {
            outcome.error =
                QStringLiteral("La impresora «%1» no aceptó la copia %2.").arg(printer).arg(copy);
            return outcome;
        }
        const JobFate fate =
            before ? followJob(queue, title, *before, state->paused, watch) : JobFate::Unknown;
        switch (fate) {
        case JobFate::Missing:
            outcome.error =
                QStringLiteral("La impresora «%1» no aceptó la copia %2.").arg(printer).arg(copy);
            return outcome;
        case JobFate::Aborted:
            outcome.error =
                QStringLiteral("La impresora «%1» interrumpió la copia %2 por un error.")
                    .arg(printer)
                    .arg(copy);
            return outcome;
        case JobFate::Stopped:
            outcome.error = QStringLiteral("La impresora «%1» detuvo la copia %2 por un error.")
                                .arg(printer)
                                .arg(copy);
            return outcome;
        case JobFate::Canceled:
            outcome.error = QStringLiteral("Se canceló la copia %1 en la impresora «%2».")
                                .arg(copy)
                                .arg(printer);
            return outcome;
        case JobFate::Held:
            ++outcome.held;
            break;
        case JobFate::Unknown:
        case JobFate::Sent:
            break;
        }
        ++outcome.printed;
    }
    return outcome;
}

} // namespace velkaro
