# Gives a page's link preview the site's whole address: scrapers of shared links take og:image only as an
# absolute URL, and og:url names the page itself. Without an address the page keeps the relative one.
# Run as: cmake -DFILE=site/index.html -DADDRESS=https://example.org/glim/ -P share_address.cmake
if(NOT ADDRESS MATCHES "^https?://[^/ \"<>]+(/[^ \"<>]*)?/$")
    message(FATAL_ERROR "The site's address must be an http or https URL ending in /, not \"${ADDRESS}\"")
endif()
file(READ "${FILE}" page)
set(image "<meta property=\"og:image\" content=\"preview.jpg\">")
string(FIND "${page}" "${image}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${FILE} has no relative og:image to make whole")
endif()
string(REPLACE "${image}" "<meta property=\"og:url\" content=\"${ADDRESS}\">\n<meta property=\"og:image\" content=\"${ADDRESS}preview.jpg\">"
       page "${page}")
file(WRITE "${FILE}.new" "${page}")
file(RENAME "${FILE}.new" "${FILE}")
