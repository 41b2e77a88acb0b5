/*
 * Each setter adds a journal entry before storing its value, so repeated calls stay visible even
 * when the value does not change.
 */
#include "sim/sim_scroll_view.h"

namespace sim {

void SimScrollView::setBounces(bool bounces) {
    journal_->push_back(bounces ? "setBounces(true)" : "setBounces(false)");
    bounces_ = bounces;
}

void SimScrollView::setDelegate(std::weak_ptr<platform::ScrollViewDelegate> delegate) {
    journal_->push_back("scrollView.setDelegate");
    delegate_ = std::move(delegate);
}

}  // namespace sim
