#pragma once

#include "UCalibration.h"

#include <QDomDocument>
#include <QString>
#include <functional>

// Shows one message to the user (the window) or prints it (batch use).
using TImportReport = std::function<void(const QString&)>;

// What one XML import carries between its steps.
struct TXmlImportContext {
    TImportReport Report;
    // A value did not convert: the whole import stops and the caller keeps its grid.
    bool Aborted = false;
    QString AbortReason;
};

struct TXmlImportResult {
    TCalibrationList List;
    bool RootFound = false;
    bool Aborted = false;
    QString AbortReason;
};

// The import of an opened document: the catalogue rows found under the root "Kestrovandel".
TXmlImportResult XmlLoadList(const QDomDocument& document, const TImportReport& report);

bool XmlAddCalibration(TCalibrationList& list, const QDomElement& root, const QString& name,
                       int32_t idConst, TXmlImportContext& context);

// The attribute's text; a missing one is reported when `report` is set.
bool GetXmlAttr(const TCalibration& description, const QDomElement& element,
                const QString& attribute, bool report, QString& value, TXmlImportContext& context);

// Reads a CTP XML map file into a document that holds the root and, under it, the first
// element of each catalogue name with its attributes (all the import reads), so a huge file
// costs no memory. Refuses a DOCTYPE that declares entities. False with a reason (parser line
// and column for a file that is not well-formed).
bool XmlReadDocument(const QString& path, QDomDocument& document, QString* error);
