// Every run-time service in one include.
#pragma once

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "runtime/numbers.h"
#include "runtime/session.h"
