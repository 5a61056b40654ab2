#pragma once

#include "FakeWidebandPort.h"
#include "UWidebandLink.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

// A link on a fake port (tests that open a real device clear PortMaker) whose readings and
// events are collected as they come.
class TLinkRun {
public:
    std::shared_ptr<TFakeWidebandPort::TScript> Script =
        std::make_shared<TFakeWidebandPort::TScript>();
    TWidebandLink Link;

    explicit TLinkRun(TWidebandProtocol Protocol = TWidebandProtocol::Innovate) {
        Link.Device = QStringLiteral("/dev/fake-wideband");
        Link.Protocol = Protocol;
        Link.RetryMs = 30;
        Link.NoDataMs = 2000;
        Link.PortMaker = [s = Script] { return std::make_unique<TFakeWidebandPort>(s); };
        QObject::connect(
            &Link, &TWidebandLink::ReadingPosted, &Link,
            [this](const TWidebandReading& r) {
                std::lock_guard<std::mutex> g(Lock);
                Readings.push_back(r);
            },
            Qt::DirectConnection);
        QObject::connect(
            &Link, &TWidebandLink::EventPosted, &Link,
            [this](const TWidebandEvent& e) {
                std::lock_guard<std::mutex> g(Lock);
                Events.push_back(e);
            },
            Qt::DirectConnection);
    }
    ~TLinkRun() { Stop(); }
    void Stop() {
        Link.requestInterruption();
        Link.wait();
    }

    using K = TWidebandEvent::TKind;

    std::vector<K> Kinds() {
        std::lock_guard<std::mutex> g(Lock);
        std::vector<K> out;
        for (const TWidebandEvent& e : Events)
            out.push_back(e.Kind);
        return out;
    }
    size_t Count(K Kind) {
        const std::vector<K> k = Kinds();
        return static_cast<size_t>(std::count(k.begin(), k.end(), Kind));
    }
    TWidebandEvent Last(K Kind) {
        std::lock_guard<std::mutex> g(Lock);
        for (auto it = Events.rbegin(); it != Events.rend(); ++it)
            if (it->Kind == Kind) return *it;
        return {};
    }
    size_t ReadingCount() {
        std::lock_guard<std::mutex> g(Lock);
        return Readings.size();
    }
    bool WaitFor(K Kind, size_t N = 1, int Ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (Count(Kind) < N && t.elapsed() < Ms)
            QThread::msleep(5);
        return Count(Kind) >= N;
    }
    bool WaitReadings(size_t N, int Ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (ReadingCount() < N && t.elapsed() < Ms)
            QThread::msleep(5);
        return ReadingCount() >= N;
    }

    std::mutex Lock;
    std::vector<TWidebandReading> Readings;
    std::vector<TWidebandEvent> Events;
};
