// The layout of Form1, as the form designer would store it.
#pragma once

#include "ui/forms/FormResource.h"

extern const Forms::FormResource Form1Resource;
