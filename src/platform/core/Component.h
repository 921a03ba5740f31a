#pragma once
// Component lives beside SceneObject: each needs the other inline.
#include "platform/core/SceneObject.h"
