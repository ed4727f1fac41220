// For benchmarks of the form layer's threads, which show no window: the
// layer asks for a widget set only when a TApplication is used, and none is.
#include "ui/forms/WidgetSet.h"

std::unique_ptr<Forms::ApplicationPeer> Forms::CreateApplication() { return nullptr; }
