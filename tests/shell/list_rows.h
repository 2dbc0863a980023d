#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filelist/file_list_model.h"

namespace weftline::testing {

// Every row's text, in list order.
inline std::vector<std::string> Rows(const FileListModel& rows) {
  std::vector<std::string> texts;
  for (int i = 1; i <= rows.RowCount(); ++i) texts.push_back(rows.RowText(i));
  return texts;
}

// Checks that `rows` is made of `groups` one after another. Within a group the order is the
// folder's own listing order, which the file system chooses, so a group is compared as a set.
inline void ExpectGroups(const std::vector<std::string>& rows,
                         const std::vector<std::vector<std::string>>& groups) {
  std::size_t at = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    SCOPED_TRACE("group " + std::to_string(g));
    std::vector<std::string> expected = groups[g];
    ASSERT_LE(at + expected.size(), rows.size());
    std::vector<std::string> got(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                 rows.begin() + static_cast<std::ptrdiff_t>(at + expected.size()));
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    at += expected.size();
  }
  EXPECT_EQ(at, rows.size()) << "rows beyond the expected ones";
}

}  // namespace weftline::testing
