// The engine's value types that cross the framework's interface: handles and tag class codes, and the
// value records (colours, points, vectors, angles, rectangles, planes, quaternions, matrices) that are
// generated, with every other engine record, from src/engine/engine_records.def.
#pragma once

#include "resource_handle.hpp"

#include <vornelt/engine/engine_records.hpp>
