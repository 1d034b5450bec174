/*
 * Collects the parts of a query: projection, condition, ordering and locking. Setters return the
 * filter itself so calls can be chained. Project and Where replace what was set before, while
 * OrderBy adds to it. ASCursor treats an empty projection as all of its record's attributes.
 */
#include "sqbind/ASFilter.h"

#include "sqbind/ASRecord.h"

ASFilter& ASFilter::Project(std::initializer_list<ASAttribute> attributes) {
  projection_.assign(attributes.begin(), attributes.end());
  distinct_ = false;
  return *this;
}

ASFilter& ASFilter::Project(const std::vector<ASAttribute>& attributes) {
  projection_ = attributes;
  distinct_ = false;
  return *this;
}

ASFilter& ASFilter::Project(const ASRecord& record) {
  projection_.clear();
  for (std::size_t i = 0; i < record.Size(); ++i) projection_.push_back(record.Attr(i));
  distinct_ = false;
  return *this;
}

ASFilter& ASFilter::DistinctProject(std::initializer_list<ASAttribute> attributes) {
  Project(attributes);
  // Must come after Project, which clears the flag.
  distinct_ = true;
  return *this;
}

ASFilter& ASFilter::DistinctProject(const std::vector<ASAttribute>& attributes) {
  Project(attributes);
  distinct_ = true;
  return *this;
}

ASFilter& ASFilter::Where(const ASComparison& condition) {
  // A second call replaces the first condition; combine them with && to keep both.
  where_ = condition;
  return *this;
}

ASFilter& ASFilter::OrderBy(const ASAttribute& attribute, bool descending) {
  // Call order is sort priority: the first attribute added is the primary one.
  order_.emplace_back(attribute, descending);
  return *this;
}

ASFilter& ASFilter::LockInShareMode() {
  lockShared_ = true;
  return *this;
}

ASFilter ASFilter::Select(const ASAttribute& attribute) {
  ASFilter f;
  f.projection_.push_back(attribute);
  return f;
}
