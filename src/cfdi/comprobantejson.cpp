#include "cfdi/comprobantejson.h"

#include "cfdi/timbre.h"
#include "document/jsonwriter.h"

#include <QBuffer>

namespace velkaro::cfdi {

namespace {

class ModelWriter {
public:
    explicit ModelWriter(CatalogoVersion version) : m_version(version) {}

    JsonWriter& json() { return m_w; }

    template <class R> void fields(const R& record, const std::vector<Field<R>>& table) {
        for (const Field<R>& f : table) {
            if (const auto* text = std::get_if<QString R::*>(&f.member)) {
                const QString& value = record.**text;
                if (value.isEmpty())
                    continue;
                m_w.member(f.name, value);
                if (f.catalogo) {
                    const QString d = CatalogoDescripcion(*f.catalogo, m_version, value);
                    if (!d.isEmpty())
                        m_w.member(f.name.toString() + QLatin1String("_descripcion"), d);
                }
            } else if (const Amount& a = record.*std::get<Amount R::*>(f.member)) {
                m_w.key(f.name);
                m_w.number(QByteArray::fromStdString(a->toStdString()));
            }
        }
    }
    template <class R> void fields(const R& record) { fields(record, R::Fields); }

    // key: { fields }
    template <class R> void object(QStringView key, const R& record) {
        m_w.key(key);
        m_w.beginObject();
        fields(record);
        m_w.endObject();
    }

    template <class T, class F> void array(QStringView key, const std::vector<T>& items, F&& each) {
        if (items.empty())
            return;
        m_w.key(key);
        m_w.beginArray();
        for (const T& item : items)
            each(item);
        m_w.endArray();
    }

    void strings(QStringView key, const QStringList& values) {
        if (values.isEmpty())
            return;
        m_w.key(key);
        m_w.beginArray();
        for (const QString& v : values)
            m_w.string(v);
        m_w.endArray();
    }

    void lineas(QStringView key, const std::vector<LineaImpuesto>& lines,
                const std::vector<Field<LineaImpuesto>>& table) {
        array(key, lines, [&](const LineaImpuesto& l) {
            m_w.beginObject();
            fields(l, table);
            m_w.endObject();
        });
    }

    template <class R> void records(QStringView key, const std::vector<R>& items) {
        array(key, items, [&](const R& r) {
            m_w.beginObject();
            fields(r);
            m_w.endObject();
        });
    }

    void nodo(const Nodo& n) {
        m_w.beginObject();
        m_w.member(u"nombre", n.name);
        if (!n.namespaceUri.isEmpty())
            m_w.member(u"espacioDeNombres", n.namespaceUri);
        if (!n.attributes.empty()) {
            m_w.key(u"atributos");
            m_w.beginObject();
            for (const auto& [name, value] : n.attributes)
                m_w.member(name, value);
            m_w.endObject();
        }
        if (!n.text.isEmpty())
            m_w.member(u"texto", n.text);
        array(u"hijos", n.children, [&](const Nodo& c) { nodo(c); });
        m_w.endObject();
    }

    void concepto(const Concepto& c) {
        m_w.beginObject();
        fields(c);
        if (!c.Traslados.empty() || !c.Retenciones.empty()) {
            m_w.key(u"Impuestos");
            m_w.beginObject();
            lineas(u"Traslados", c.Traslados, LineaImpuesto::Fields);
            lineas(u"Retenciones", c.Retenciones, LineaImpuesto::Fields);
            m_w.endObject();
        }
        if (c.aCuentaTerceros)
            object(u"ACuentaTerceros", *c.aCuentaTerceros);
        strings(u"InformacionAduanera", c.InformacionAduanera);
        strings(u"CuentaPredial", c.CuentaPredial);
        array(u"ComplementoConcepto", c.ComplementoConcepto, [&](const Nodo& n) { nodo(n); });
        array(u"Parte", c.Partes, [&](const Parte& p) {
            m_w.beginObject();
            fields(p);
            strings(u"InformacionAduanera", p.InformacionAduanera);
            m_w.endObject();
        });
        m_w.endObject();
    }

    void timbre(const TimbreFiscalDigital& t) {
        fields(t);
        m_w.member(u"CadenaOriginal", CadenaOriginalTimbre(t));
    }

    void pagos(const Pagos& p) {
        fields(p);
        if (p.Totales)
            object(u"Totales", *p.Totales);
        array(u"Pago", p.Pago, [&](const Pago& pago) {
            m_w.beginObject();
            fields(pago);
            if (pago.TotalImpuestosRetenidos) {
                m_w.key(u"TotalImpuestosRetenidos");
                m_w.number(QByteArray::fromStdString(pago.TotalImpuestosRetenidos->toStdString()));
            }
            if (pago.TotalImpuestosTrasladados) {
                m_w.key(u"TotalImpuestosTrasladados");
                m_w.number(
                    QByteArray::fromStdString(pago.TotalImpuestosTrasladados->toStdString()));
            }
            const bool v2 = p.Version == u"2.0";
            const auto& table = v2 ? LineaImpuesto::FieldsP : LineaImpuesto::Fields;
            lineas(v2 ? u"RetencionesP" : u"Retenciones", pago.RetencionesP, table);
            lineas(v2 ? u"TrasladosP" : u"Traslados", pago.TrasladosP, table);
            array(u"DoctoRelacionado", pago.DoctosRelacionados, [&](const DoctoRelacionado& d) {
                m_w.beginObject();
                fields(d);
                lineas(u"RetencionesDR", d.RetencionesDR, LineaImpuesto::FieldsDR);
                lineas(u"TrasladosDR", d.TrasladosDR, LineaImpuesto::FieldsDR);
                m_w.endObject();
            });
            m_w.endObject();
        });
    }

    void nomina(const Nomina& n) {
        fields(n);
        if (n.Emisor) {
            m_w.key(u"Emisor");
            m_w.beginObject();
            fields(*n.Emisor);
            if (n.Emisor->hasEntidadSNCF) {
                m_w.key(u"EntidadSNCF");
                m_w.beginObject();
                fields(*n.Emisor, NominaEmisor::EntidadSNCFFields);
                m_w.endObject();
            }
            m_w.endObject();
        }
        m_w.key(u"Receptor");
        m_w.beginObject();
        fields(n.Receptor);
        records(u"SubContratacion", n.Receptor.SubContrataciones);
        m_w.endObject();
        if (n.Percepciones) {
            const Percepciones& ps = *n.Percepciones;
            m_w.key(u"Percepciones");
            m_w.beginObject();
            fields(ps);
            array(u"Percepcion", ps.Percepcion, [&](const Percepcion& p) {
                m_w.beginObject();
                fields(p);
                if (p.hasAccionesOTitulos) {
                    m_w.key(u"AccionesOTitulos");
                    m_w.beginObject();
                    fields(p, Percepcion::AccionesOTitulosFields);
                    m_w.endObject();
                }
                records(u"HorasExtra", p.HorasExtra);
                m_w.endObject();
            });
            if (ps.JubilacionPensionRetiro)
                object(u"JubilacionPensionRetiro", *ps.JubilacionPensionRetiro);
            if (ps.SeparacionIndemnizacion)
                object(u"SeparacionIndemnizacion", *ps.SeparacionIndemnizacion);
            m_w.endObject();
        }
        if (n.Deducciones) {
            m_w.key(u"Deducciones");
            m_w.beginObject();
            fields(*n.Deducciones);
            records(u"Deduccion", n.Deducciones->Deduccion);
            m_w.endObject();
        }
        array(u"OtrosPagos", n.OtrosPagos, [&](const OtroPago& o) {
            m_w.beginObject();
            fields(o);
            if (o.hasSubsidioAlEmpleo) {
                m_w.key(u"SubsidioAlEmpleo");
                m_w.beginObject();
                fields(o, OtroPago::SubsidioAlEmpleoFields);
                m_w.endObject();
            }
            if (o.hasCompensacionSaldosAFavor) {
                m_w.key(u"CompensacionSaldosAFavor");
                m_w.beginObject();
                fields(o, OtroPago::CompensacionSaldosAFavorFields);
                m_w.endObject();
            }
            m_w.endObject();
        });
        records(u"Incapacidades", n.Incapacidades);
    }

    void impuestosLocales(const ImpuestosLocales& l) {
        fields(l);
        const auto locales = [&](QStringView key, const std::vector<ImpuestoLocal>& items,
                                 const std::vector<Field<ImpuestoLocal>>& table) {
            array(key, items, [&](const ImpuestoLocal& i) {
                m_w.beginObject();
                fields(i, table);
                m_w.endObject();
            });
        };
        locales(u"RetencionesLocales", l.RetencionesLocales, ImpuestoLocal::RetencionFields);
        locales(u"TrasladosLocales", l.TrasladosLocales, ImpuestoLocal::TrasladoFields);
    }

    void complemento(const Complemento& c) {
        m_w.beginObject();
        if (const auto* n = std::get_if<Nodo>(&c)) {
            m_w.key(u"Elemento");
            nodo(*n);
        } else {
            const auto section = [&](QStringView key, auto&& body) {
                m_w.key(key);
                m_w.beginObject();
                body();
                m_w.endObject();
            };
            if (const auto* t = std::get_if<TimbreFiscalDigital>(&c))
                section(u"TimbreFiscalDigital", [&] { timbre(*t); });
            else if (const auto* p = std::get_if<Pagos>(&c))
                section(u"Pagos", [&] { pagos(*p); });
            else if (const auto* n = std::get_if<Nomina>(&c))
                section(u"Nomina", [&] { nomina(*n); });
            else if (const auto* l = std::get_if<ImpuestosLocales>(&c))
                section(u"ImpuestosLocales", [&] { impuestosLocales(*l); });
        }
        m_w.endObject();
    }

private:
    JsonWriter m_w;
    CatalogoVersion m_version;
};

} // namespace

QByteArray ComprobanteToJson(const Comprobante& c) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ComprobanteToJson(c, buffer);
    return bytes;
}

bool ComprobanteToJson(const Comprobante& c, QIODevice& out, const JsonMembers& extra) {
    ModelWriter m(c.catalogoVersion());
    JsonWriter& w = m.json();
    w.setSink(&out);
    w.beginObject();
    m.fields(c);
    if (c.InformacionGlobal)
        m.object(u"InformacionGlobal", *c.InformacionGlobal);
    m.array(u"CfdiRelacionados", c.CfdiRelacionados, [&](const CfdiRelacionados& r) {
        w.beginObject();
        m.fields(r);
        m.strings(u"UUID", r.UUIDs);
        w.endObject();
    });
    m.object(u"Emisor", c.Emisor);
    m.object(u"Receptor", c.Receptor);
    m.array(u"Conceptos", c.Conceptos, [&](const Concepto& concepto) { m.concepto(concepto); });
    if (c.Impuestos) {
        w.key(u"Impuestos");
        w.beginObject();
        m.fields(*c.Impuestos);
        m.lineas(u"Retenciones", c.Impuestos->Retenciones, LineaImpuesto::Fields);
        m.lineas(u"Traslados", c.Impuestos->Traslados, LineaImpuesto::Fields);
        w.endObject();
    }
    m.array(u"Complemento", c.Complementos, [&](const Complemento& x) { m.complemento(x); });
    m.array(u"Addenda", c.Addenda, [&](const Nodo& n) { m.nodo(n); });
    // An amount that is not a number of the model goes as the text it is, never left out.
    m.array(u"ImportesIlegibles", c.ImportesIlegibles, [&](const ImporteIlegible& i) {
        w.beginObject();
        w.member(u"elemento", i.elemento);
        w.member(u"atributo", i.atributo);
        w.member(u"valor", i.valor);
        w.endObject();
    });
    if (const TimbreFiscalDigital* t = c.timbre())
        w.member(u"CadenaOriginalTimbre", CadenaOriginalTimbre(*t));
    w.member(u"CodigoQr", CodigoQrTexto(c));
    if (extra)
        extra(w);
    w.endObject();
    return w.flush();
}

} // namespace velkaro::cfdi
