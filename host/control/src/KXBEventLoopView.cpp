#include "kxb/KXBEventLoopView.h"

#include <algorithm>

namespace KXB {

KXBEventLoopView::KXBEventLoopView(KXBEventLoopPrototype& loop)
    : loop_(loop), gate_(std::make_shared<Gate>()) {}

KXBEventLoopView::~KXBEventLoopView() { close(); }

int KXBEventLoopView::addHandler(const KXBTimeoutHandlerSP& handler) {
  if (!handler) return -1;
  // Checked under the list's lock: close() marks the view closed before it takes the list,
  // so a timer added here is either in the list close() ends or refused, never left behind
  // (a running timer of the view may add one while close() waits for it).
  std::lock_guard lock(handlersMutex_);
  if (isClosed() || loop_.addHandler(handler) != 0) return -1;
  handlers_.push_back(handler);
  return 0;
}

int KXBEventLoopView::delHandler(const KXBTimeoutHandlerSP& handler) {
  {
    std::lock_guard lock(handlersMutex_);
    const auto found = std::find(handlers_.begin(), handlers_.end(), handler);
    if (found == handlers_.end()) return -1;
    handlers_.erase(found);
  }
  return loop_.delHandler(handler);
}

bool KXBEventLoopView::post(std::function<void()> task) {
  if (!task || isClosed()) return false;
  return loop_.post([gate = gate_, task = std::move(task)] {
    {
      std::lock_guard lock(gate->mutex);
      if (gate->closed) return;
      ++gate->running;
      gate->runner = std::this_thread::get_id();
    }
    task();
    std::lock_guard lock(gate->mutex);
    --gate->running;
    gate->idle.notify_all();
  });
}

void KXBEventLoopView::close() {
  {
    std::unique_lock lock(gate_->mutex);
    gate_->closed = true;
    const bool fromOwnTask = gate_->running > 0 && gate_->runner == std::this_thread::get_id();
    if (!fromOwnTask) gate_->idle.wait(lock, [&] { return gate_->running == 0; });
  }
  std::vector<KXBTimeoutHandlerSP> handlers;
  {
    std::lock_guard lock(handlersMutex_);
    handlers.swap(handlers_);
  }
  for (const auto& handler : handlers) loop_.delHandler(handler);
}

bool KXBEventLoopView::isClosed() const {
  std::lock_guard lock(gate_->mutex);
  return gate_->closed;
}

}  // namespace KXB
