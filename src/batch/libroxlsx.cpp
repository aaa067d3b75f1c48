// The workbook written as an .xlsx file, with libxlsxwriter.
#include "batch/libro.h"

#include <charconv>
#include <xlsxwriter.h>

namespace velkaro::batch {

namespace {

// A text as libxlsxwriter takes it: UTF-8, at most the 32,767 bytes a cell holds.
QByteArray textoCelda(const QString& text) {
    QByteArray bytes = text.toUtf8();
    constexpr qsizetype Max = 32767; // the most a cell of the format holds
    if (bytes.size() > Max) {
        qsizetype cut = Max;
        while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
            --cut; // never inside a character
        bytes.truncate(cut);
    }
    return bytes;
}

// What libxlsxwriter says of an error, for the user.
QString razonXlsx(lxw_error e) {
    switch (e) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("no hay memoria suficiente");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("no se pudo crear el archivo temporal del libro");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("no se pudo escribir el archivo temporal del libro (¿disco lleno?)");
    default:
        return QStringLiteral("error al formar el libro (%1)")
            .arg(QString::fromUtf8(lxw_strerror(e)));
    }
}

// Builds the workbook into path (a file of its own); false with error.
} // namespace

bool FormarLibroXlsx(const std::vector<HojaLibro>& hojas, const QByteArray& path, QString& error) {
    lxw_workbook_options options{};
    // Rows go to the file as they are written: the memory stays that of one row, whatever the
    // number of documents (texts are then kept in their cells, not in a shared table).
    options.constant_memory = LXW_TRUE;
    lxw_workbook* libro = workbook_new_opt(path.constData(), &options);
    if (!libro) {
        error = QStringLiteral("no se pudo crear el libro");
        return false;
    }
    lxw_format* encabezado = workbook_add_format(libro);
    format_set_bold(encabezado);
    format_set_text_wrap(encabezado);
    format_set_align(encabezado, LXW_ALIGN_VERTICAL_TOP);
    lxw_format* formatoImporte = workbook_add_format(libro);
    format_set_num_format(formatoImporte, "#,##0.00");
    lxw_format* formatoFechaHora = workbook_add_format(libro);
    format_set_num_format(formatoFechaHora, "yyyy-mm-dd hh:mm:ss");
    lxw_format* formatoFecha = workbook_add_format(libro);
    format_set_num_format(formatoFecha, "yyyy-mm-dd");

    bool ok = true;
    for (const HojaLibro& hoja : hojas) {
        lxw_worksheet* ws = workbook_add_worksheet(libro, hoja.nombre.toUtf8().constData());
        if (!ws) {
            error = QStringLiteral("no se pudo crear la hoja %1").arg(hoja.nombre);
            ok = false;
            break;
        }
        const auto columnas = static_cast<lxw_col_t>(hoja.columnas.size());
        for (lxw_col_t c = 0; c < columnas; ++c) {
            const ColumnaLibro& col = hoja.columnas[c];
            worksheet_set_column(ws, c, c, col.ancho, nullptr);
            worksheet_write_string(ws, 0, c, textoCelda(col.nombre).constData(), encabezado);
        }
        worksheet_freeze_panes(ws, 1, 0);
        lxw_row_t row = 0;
        hoja.filas([&](const QStringList& celdas) {
            if (!ok)
                return;
            if (row + 1 >= LXW_ROW_MAX) {
                error = QStringLiteral("la hoja %1 pasa de %2 filas, el máximo de una hoja")
                            .arg(hoja.nombre)
                            .arg(LXW_ROW_MAX);
                ok = false;
                return;
            }
            ++row;
            for (lxw_col_t c = 0; c < columnas && c < static_cast<lxw_col_t>(celdas.size()); ++c) {
                const QString& valor = celdas[c];
                if (valor.isEmpty())
                    continue;
                const TipoColumna tipo = hoja.columnas[c].tipo;
                lxw_error e = LXW_NO_ERROR;
                bool escrito = false;
                if (tipo == TipoColumna::Importe || tipo == TipoColumna::Numero) {
                    // The exact decimal's own text, read once: no arithmetic on the way.
                    // from_chars reads it as strtod would in the "C" locale, whatever the
                    // user's locale writes as its decimal mark.
                    const QByteArray text = valor.toLatin1();
                    double v = 0;
                    const auto [end, ec] =
                        std::from_chars(text.constData(), text.constData() + text.size(), v);
                    if (ec == std::errc() && end == text.constData() + text.size()) {
                        e = worksheet_write_number(
                            ws, row, c, v, tipo == TipoColumna::Importe ? formatoImporte : nullptr);
                        escrito = true;
                    }
                } else if (tipo == TipoColumna::FechaHora || tipo == TipoColumna::Fecha) {
                    if (const auto serial = FechaSerial(valor)) {
                        e = worksheet_write_number(ws, row, c, *serial,
                                                   tipo == TipoColumna::Fecha ? formatoFecha
                                                                              : formatoFechaHora);
                        escrito = true;
                    }
                }
                // Anything else (and a number or date that is none) is a text, never a formula.
                if (!escrito)
                    e = worksheet_write_string(ws, row, c, textoCelda(valor).constData(), nullptr);
                if (e != LXW_NO_ERROR) {
                    error = razonXlsx(e);
                    ok = false;
                    return;
                }
            }
        });
        if (!ok)
            break;
        worksheet_autofilter(ws, 0, 0, row, columnas - 1);
    }
    const lxw_error cerrado = workbook_close(libro);
    if (ok && cerrado != LXW_NO_ERROR) {
        error = razonXlsx(cerrado);
        ok = false;
    }
    return ok;
}

} // namespace velkaro::batch
