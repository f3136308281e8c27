#pragma once

// The outcome of one conversion run: every file converted, or some left in the list.
enum class ConvertSessionResult { Succeeded, PartiallyFailed, Cancelled };
