#pragma once

#include <functional>
#include <memory>

// How a window gets its flow: made once, with the window as the flow's view, by whoever owns
// what the flow works on.
template <class TFlow, class TView>
using TFlowMaker = std::function<std::unique_ptr<TFlow>(TView&)>;
