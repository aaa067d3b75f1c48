#pragma once

#include "batch/batch.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QIODevice>
#include <QString>
#include <cstdint>

namespace velkaro {

// One line of the batch's report (--report): a JSON object and a line end, for one input.
QByteArray BatchReportLine(const batch::ItemResult& r);
// The report's line with the SAT's status of its document added ("estado_sat": estado,
// codigo_estatus, es_cancelable, estatus_cancelacion, validacion_efos and hora, or fallo and
// detalle when it could not be asked, or no_consultado saying why there was nothing to ask).
QByteArray BatchReportLineConEstado(const QByteArray& line, const batch::FilaResumen& fila);

// A time span for the user: seconds with decimals digits under a minute ("4.2 s" with one,
// "42 s" with none), then "3 min 05 s", then "1 h 02 min". A negative span is 0.
QString DurationText(double seconds, int decimals = 0);

// What a batch tells on the command line: on a terminal one line that updates in place
// (done/total, percent, rate, time left) with failures and warnings printed above it;
// otherwise one line per failure or warning only. Every input also gets a line in the report
// file, when one was asked for.
class BatchProgress : public batch::Observer {
public:
    explicit BatchProgress(QIODevice* report);

    void total(std::int64_t n) override { m_total = n; }
    void finished(const batch::ItemResult& r, std::int64_t done) override;

    // Ends the progress line before the summary.
    void finish();
    // False once a line could not be written to the report.
    bool reportOk() const { return m_reportOk; }

private:
    void clearLine();
    void draw();

    QIODevice* m_report;
    bool m_reportOk = true;
    bool m_terminal;
    bool m_drawn = false;
    std::int64_t m_total = -1;
    std::int64_t m_done = 0;
    QElapsedTimer m_clock;
    QElapsedTimer m_lastDraw;
};

// The counts and time of a finished batch, as the last lines it prints. soloLeidas: the batch
// wrote nothing per input (a spreadsheet only): what it read is counted as read.
void PrintBatchSummary(const batch::Summary& s, bool soloLeidas = false);

} // namespace velkaro
