// Boost.URL compiled into the project, so that sanitizer and fuzz builds instrument it too.
#include <boost/url/src.hpp>
