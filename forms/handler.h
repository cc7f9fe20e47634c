#pragma once
// How a window's handlers reach the object that does its work.
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/toolkit.h"

namespace stormcrest::app {

// Wraps `work` as a handler of `window` that holds the window for as long as it runs (it may close
// meanwhile) without the window holding itself; it does nothing once the window has closed. `work`
// is a plain function (a lambda without captures): the worker is what it works on.
template <typename Worker>
std::function<void()> Handler(const std::shared_ptr<Form>& window,
                              const std::shared_ptr<Worker>& worker,
                              std::type_identity_t<void (*)(Worker&, Form&)> work) {
  return [weakWindow = std::weak_ptr<Form>(window), worker, work] {
    const std::shared_ptr<Form> held = weakWindow.lock();
    if (held && !held->IsClosed())
      work(*worker, *held);
  };
}

}  // namespace stormcrest::app
