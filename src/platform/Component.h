#pragma once
// Component lives beside SceneObject: each needs the other inline.
#include "platform/SceneObject.h"
