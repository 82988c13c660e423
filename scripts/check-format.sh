#!/usr/bin/env bash
# Every tracked C++ file is in the project's format (.clang-format); `make format` mends them.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 "${CLANG_FORMAT:-clang-format}" --dry-run -Werror
