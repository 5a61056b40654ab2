#include "UCatalogue.h"
#include "UXmlImport.h"

#include "TextCodec.h"
#include "UTextInput.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>

namespace {
bool HasBom(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
           bytes.startsWith("\xFE\xFF");
}

bool DeclaresEncoding(const QByteArray& bytes) {
    if (!bytes.startsWith("<?xml")) return false;
    const QByteArray head = bytes.left(1024); // the declaration is the first thing in the file
    const qsizetype end = head.indexOf("?>");
    return end > 0 && head.left(end).contains("encoding");
}

void CopyAttributes(const QXmlStreamReader& reader, QDomElement& element) {
    for (const QXmlStreamAttribute& a : reader.attributes())
        element.setAttribute(a.qualifiedName().toString(), a.value().toString());
}

bool Fail(QString* error, const QString& reason) {
    if (error) *error = reason;
    return false;
}
} // namespace

bool XmlReadDocument(const QString& path, QDomDocument& document, QString* error) {
    document = QDomDocument();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Fail(error, file.errorString());
    if (file.size() > kMaxXmlInputBytes) return Fail(error, TooLargeReason(file.size()));
    const QByteArray bytes = file.readAll();
    file.close();

    // Without a BOM or a declared encoding the file is read by the system's text rules, so a
    // map saved in Windows-1251 without a declaration still reads.
    QXmlStreamReader reader;
    if (HasBom(bytes) || DeclaresEncoding(bytes))
        reader.addData(bytes);
    else
        reader.addData(DecodeText(bytes));
    reader.setNamespaceProcessing(false);

    QSet<QString> wanted;
    for (const TCatalogueRow& row : CalibrationCatalogue())
        wanted.insert(row.Name);

    QDomElement root;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Entity declarations are how expansion bombs and external fetches get in; a CTP
            // map never needs them.
            if (!reader.entityDeclarations().isEmpty() ||
                reader.text().contains(QLatin1String("<!ENTITY")))
                return Fail(error, QStringLiteral("DOCTYPE объявляет сущности (ENTITY), "
                                                  "такой файл не загружается"));
            break;
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QString name = reader.qualifiedName().toString();
            if (depth == 1) {
                root = document.createElement(name);
                CopyAttributes(reader, root);
                document.appendChild(root);
            } else if (depth == 2 && wanted.contains(name)) {
                wanted.remove(name); // the import reads the first element of each name
                QDomElement element = document.createElement(name);
                CopyAttributes(reader, element);
                root.appendChild(element);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        document = QDomDocument();
        return Fail(error, QStringLiteral("строка %1, столбец %2: %3")
                               .arg(reader.lineNumber())
                               .arg(reader.columnNumber())
                               .arg(reader.errorString()));
    }
    return true;
}
