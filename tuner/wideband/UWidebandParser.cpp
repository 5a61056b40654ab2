/*
 * Picks the stream parser for a protocol and turns a parser's loss of sync into a fault and its
 * log text.
 */
#include "UWidebandParser.h"

#include "UWidebandInnovate.h"
#include "UWidebandText.h"

QString WidebandFaultReason(TWidebandStreamFault Fault) {
    switch (Fault) {
    case TWidebandStreamFault::NoSync:
        return QStringLiteral("no sync: wrong baud rate or protocol?");
    case TWidebandStreamFault::None:
        break;
    }
    return QString();
}

// Each parser sets its own limit; Innovate's is 48 bad bytes or 3 bad packets since the last
// lambda channel.
TWidebandStreamFault IWidebandParser::Fault() const {
    return LostSync() ? TWidebandStreamFault::NoSync : TWidebandStreamFault::None;
}

std::unique_ptr<IWidebandParser> MakeWidebandParser(TWidebandProtocol Protocol,
                                                    double Stoichiometric) {
    if (Protocol == TWidebandProtocol::Innovate)
        return std::make_unique<TInnovateParser>(Stoichiometric);
    return std::make_unique<TWidebandTextParser>(Stoichiometric);
}
