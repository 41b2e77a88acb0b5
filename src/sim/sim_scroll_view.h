/*
 * Simulates a scroll view and its pinch gesture as stored settings. Calls from the system change
 * the state and, for bounces and the delegate, also leave a journal entry; tests read the state
 * back through the plain getters.
 */
#pragma once

#include <memory>
#include <optional>

#include "platform/ui_delegate.h"
#include "platform/web_view.h"
#include "sim/sim_journal.h"

namespace sim {

// Starts enabled; only the flag is kept, and no gesture is recognized.
class SimGestureRecognizer final : public platform::GestureRecognizer {
public:
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }

private:
    bool enabled_ = true;
};

class SimScrollView final : public platform::ScrollView {
public:
    explicit SimScrollView(SimJournalPtr journal) : journal_(std::move(journal)) {}

    void setBounces(bool bounces) override;
    void setDelegate(std::weak_ptr<platform::ScrollViewDelegate> delegate) override;
    // Points into this view, so it must not be kept longer than the view. pinch() reaches the same
    // object even while this returns null.
    platform::GestureRecognizer* pinchGestureRecognizer() override { return hasPinch_ ? &pinch_ : nullptr; }

    // Absent until the system sets it.
    std::optional<bool> bounces() const { return bounces_; }
    std::shared_ptr<platform::ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    SimGestureRecognizer& pinch() { return pinch_; }
    // Some engine versions give the view no pinch gesture.
    void setHasPinchGestureRecognizer(bool has) { hasPinch_ = has; }

private:
    // Shared with the owning web view, so that calls on both appear in one sequence.
    SimJournalPtr journal_;
    // Empty means never set, which a test can tell apart from an explicit false.
    std::optional<bool> bounces_;
    // Does not keep the delegate alive; delegate() gives null once it is gone.
    std::weak_ptr<platform::ScrollViewDelegate> delegate_;
    SimGestureRecognizer pinch_;
    bool hasPinch_ = true;
};

}  // namespace sim
