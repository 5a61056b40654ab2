#include "UXmlImport.h"

#include "UCatalogue.h"
#include "UFuncHex.h"

namespace {
const QString kRootName = QStringLiteral("Kestrovandel");

// A value that does not convert stops the whole import, naming the calibration and the text.
bool Abort(const TCalibration& item, const QString& attribute, const QString& text,
           TXmlImportContext& context) {
    context.Aborted = true;
    context.AbortReason = QStringLiteral("неверное число \"%1\" в атрибуте %2 калибровки %3")
                              .arg(text, attribute, item.Name);
    return false;
}

bool ConvertInt(const TCalibration& item, const QString& attribute, const QString& text,
                int32_t& field, TXmlImportContext& context) {
    int32_t v = 0;
    if (ParseDecimalInteger(text, v)) {
        field = v;
        return true;
    }
    return Abort(item, attribute, text, context);
}

bool ConvertReal(const TCalibration& item, const QString& attribute, const QString& text,
                 double& field, TXmlImportContext& context) {
    double v = 0;
    if (ParseRegionalReal(text, v)) {
        field = v;
        return true;
    }
    return Abort(item, attribute, text, context);
}

// Reads a needed attribute and converts it; false when it is missing or does not convert.
template <typename T, typename TConvert>
bool ReadNeeded(TCalibration& item, const QDomElement& xml, const QString& attribute, T& field,
                TXmlImportContext& context, TConvert convert) {
    QString text;
    if (!GetXmlAttr(item, xml, attribute, true, text, context)) return false;
    return convert(item, attribute, text, field, context);
}

bool ReadReal(TCalibration& item, const QDomElement& xml, const QString& attribute, double& field,
              TXmlImportContext& context) {
    return ReadNeeded(item, xml, attribute, field, context, ConvertReal);
}

bool ReadInt(TCalibration& item, const QDomElement& xml, const QString& attribute, int32_t& field,
             TXmlImportContext& context) {
    return ReadNeeded(item, xml, attribute, field, context, ConvertInt);
}

bool ReadYGroup(TCalibration& item, const QDomElement& xml, TXmlImportContext& context) {
    return ReadReal(item, xml, QStringLiteral("Делитель_шага_по_Y"), item.ValueDivision, context) &&
           ReadReal(item, xml, QStringLiteral("Смещение_по_оси_Y"), item.ValueOffset, context) &&
           ReadReal(item, xml, QStringLiteral("Шаг_по_Y"), item.ValueStep, context);
}

int32_t TableTypeOf(const QString& graf) {
    if (graf == QLatin1String("1D")) return 1;
    if (graf == QLatin1String("2D")) return 2;
    if (graf == QLatin1String("3D")) return 3;
    return 0;
}

// The CTP tool writes the identifier's four bytes the other way round.
QString ReverseIdBytes(const QString& id) {
    return id.mid(6, 2) + id.mid(4, 2) + id.mid(2, 2) + id.mid(0, 2);
}
} // namespace

bool GetXmlAttr(const TCalibration& description, const QDomElement& element,
                const QString& attribute, bool report, QString& value, TXmlImportContext& context) {
    if (element.hasAttribute(attribute)) {
        value = element.attribute(attribute);
        return true;
    }
    if (report && context.Report)
        context.Report(QStringLiteral("Не могу определить ") + attribute + QStringLiteral(" (") +
                       description.Name + u')');
    return false;
}

bool TCalibration::XmlLoad(const QDomElement& xml, int32_t idConst, const QString& newName,
                           TXmlImportContext& context) {
    Name = NormalizeName(newName);
    Id = idConst;

    QString graf;
    if (!GetXmlAttr(*this, xml, QStringLiteral("graf"), true, graf, context)) return false;
    TypeTable = TableTypeOf(graf);

    switch (TypeTable) {
    case 1:
        if (!ReadReal(*this, xml, QStringLiteral("Делитель_шага"), ValueDivision, context) ||
            !ReadReal(*this, xml, QStringLiteral("Смещение"), ValueOffset, context) ||
            !ReadReal(*this, xml, QStringLiteral("Шаг"), ValueStep, context))
            return false;
        ByteLength = 1;
        break;
    case 2:
        if (!ReadInt(*this, xml, QStringLiteral("Число_точек_по_оси_X"), ByteLength, context) ||
            !ReadYGroup(*this, xml, context))
            return false;
        break;
    case 3: {
        int32_t curves = 0;
        if (!ReadInt(*this, xml, QStringLiteral("Число_точек_по_оси_X"), ByteLength, context) ||
            !ReadInt(*this, xml, QStringLiteral("Число_графиков_по_оси_Z"), curves, context))
            return false;
        ByteLength = static_cast<int32_t>(static_cast<int64_t>(ByteLength) * curves);
        if (!ReadYGroup(*this, xml, context)) return false;
        break;
    }
    default:
        break;
    }

    QString id;
    if (GetXmlAttr(*this, xml, QStringLiteral("ID"), false, id, context)) IdCtp = id;
    IdCtp = ReverseIdBytes(IdCtp);

    if (!ReadInt(*this, xml, QStringLiteral("Тип_тарировки"), TypeTaring, context)) return false;

    QString address;
    if (!GetXmlAttr(*this, xml, QStringLiteral("address"), true, address, context)) return false;
    ByteAdress = HexToInt(address);

    QString reverse;
    if (GetXmlAttr(*this, xml, QStringLiteral("Обратный_мультипликативный"), false, reverse,
                   context) &&
        !ConvertReal(*this, QStringLiteral("Обратный_мультипликативный"), reverse, CoefRevMyl,
                     context))
        return false;

    IsLoaded = true;
    return true;
}

bool XmlAddCalibration(TCalibrationList& list, const QDomElement& root, const QString& name,
                       int32_t idConst, TXmlImportContext& context) {
    const QDomElement child = root.firstChildElement(name);
    if (child.isNull()) return false;
    TCalibration item;
    if (!item.XmlLoad(child, idConst, name, context)) return false;
    list.Add(item);
    return true;
}

TXmlImportResult XmlLoadList(const QDomDocument& document, const TImportReport& report) {
    TXmlImportResult result;
    QDomElement root;
    for (QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement() && n.toElement().tagName() == kRootName) {
            root = n.toElement();
            break;
        }
    if (root.isNull()) {
        if (report) report(QStringLiteral("Не найден корень XML"));
        return result;
    }
    result.RootFound = true;
    TXmlImportContext context;
    context.Report = report;
    WalkCatalogue(
        [&](const TCatalogueRow& row) {
            return XmlAddCalibration(result.List, root, row.Name, row.Id, context);
        },
        [&] { return context.Aborted; });
    if (context.Aborted) {
        result.List = TCalibrationList();
        result.Aborted = true;
        result.AbortReason = context.AbortReason;
    }
    return result;
}
