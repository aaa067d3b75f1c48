#pragma once

#include "batch/resumen.h"
#include "compose/estilo.h"
#include "verify/verificacion.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class QIODevice;

namespace velkaro::batch {

// How one input of a batch ended.
enum class Outcome {
    Written,     // every output asked for was written
    Exists,      // an output already existed and --force was not given: nothing written
    NotInvoice,  // read, but not a stamped invoice this program draws
    Unreadable,  // not readable, not well-formed XML, or past the size limits
    WriteFailed, // an output could not be written (the others of the input may have been)
};
inline constexpr int OutcomeCount = 5;

// The word the report gives each outcome.
QString OutcomeKey(Outcome outcome);

struct Options {
    QString pdfDir, pngDir, jsonDir; // where each kind of output goes; empty: not written
    int dpi = 150;                   // of the PNG pages
    int jobs = 0;                    // workers composing pages; 0: one per core
    bool recursive = false;          // folders: their subfolders too
    bool force = false;              // replace outputs that already exist
    int shard = 1, shards = 1;       // only the shard-th (from 1) of shards equal parts
    QString programFolder;           // where the layout file and its background picture are
    Estilo estilo;                   // the look of the composed pages (see ConversionRequest)
    bool verify = false;             // check each invoice's seal (report and JSON carry it)
    QStringList satFolders;          // where the SAT's certificates are, for the stamp's seal
    // Summarise each input (ItemResult::resumen): the list of a folder's invoices and the
    // accountant's spreadsheet. With no output folder, the inputs are only read (and checked).
    bool resumir = false;
    // With resumir, the details too (concepts, payments, payslips, retained taxes), as the
    // spreadsheet shows them; without, the document's row alone (the window's list).
    bool detallar = true;
};

// One input, done.
struct ItemResult {
    QString input; // as the user would name it: a path, or archive.zip:entry/name.xml
    Outcome outcome = Outcome::Unreadable;
    QStringList outputs;   // the files written
    QString message;       // why, for every outcome but Written
    QString uuid;          // the stamp's UUID, when the invoice was read
    bool borrador = false; // a 3.3/4.0 without its stamp, converted as a draft
    // The checks of its seal, when the options ask for them and the invoice was read.
    std::optional<verify::VerificacionSello> verificacion;
    // With Options::resumir, what the input turned out to be, summarised: a row for every
    // input, the unreadable ones too.
    std::shared_ptr<const ResumenDocumento> resumen;
};

struct Summary {
    std::int64_t counts[OutcomeCount] = {};
    std::int64_t done = 0;
    double seconds = 0;
    bool cancelled = false;
    // Why the run stopped before its end, if it did; message says what and why.
    enum class Stop {
        None,
        OutputFolder, // an output folder cannot be made or written: nothing was converted
        Layout,       // the layout file a 3.2 page needs cannot be read
    } stop = Stop::None;
    QString message;

    std::int64_t count(Outcome o) const { return counts[static_cast<int>(o)]; }
    bool allGood() const {
        return stop == Stop::None && !cancelled && count(Outcome::NotInvoice) == 0 &&
               count(Outcome::Unreadable) == 0 && count(Outcome::WriteFailed) == 0;
    }
};

// What a run tells as it goes, always from the thread that called Run, in input order.
class Observer {
public:
    virtual ~Observer() = default;
    // The number of inputs of the run (this shard's), once known; -1 while it is not (a list
    // still being read from standard input).
    virtual void total(std::int64_t) {}
    // One input is done; done counts the inputs done so far.
    virtual void finished(const ItemResult&, std::int64_t /*done*/) {}
};

// Runs a batch: every input (an XML file; a folder's *.xml files, with recursive its
// subfolders' too; a .zip file's *.xml entries, read in memory; "-" for a list of paths read
// from list, one per line) read, its pages composed by options.jobs workers, and written as
// the options ask, each output named after its input (factura.xml gives factura.pdf) and
// kept in the input's subfolder under the output folder. Inputs are taken in a fixed order
// (folders' entries sorted by name), so a shard is the same on every machine.
// cancel is watched between inputs: when it turns true, no new input starts, what is being
// written is dropped (never left half written), and the summary says cancelled.
Summary Run(const Options& options, const QStringList& inputs, Observer& observer,
            const std::atomic<bool>& cancel, QIODevice* list = nullptr);

} // namespace velkaro::batch
