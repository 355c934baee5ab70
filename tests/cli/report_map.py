"""Reads a report's map of the plots as a reader's tools do.

report_map.py xml MAP.svg     parses the SVG with Python's XML parser and prints, one line each, the
                              link of every plot point in document order.
report_map.py browser INDEX   opens index.html in headless Chromium and prints the number of points
                              on the inline map, the absolute address of each link, and the title of
                              the page the first point opens when clicked."""
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"

if sys.argv[1] == "xml":
    root = ET.parse(sys.argv[2]).getroot()
    for link in root.iter(SVG + "a"):
        circles = link.findall(SVG + "circle")
        print(len(circles), link.get("href"))
    sys.exit(0)

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

options = Options()
for argument in ("--headless=new", "--no-sandbox", "--disable-gpu"):
    options.add_argument(argument)
options.binary_location = "/usr/bin/chromium"
driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
try:
    driver.get("file://" + sys.argv[2])
    points = driver.find_elements(By.CSS_SELECTOR, "#plotmap a circle")
    print("points", len(points))
    for address in driver.execute_script(
            "return Array.prototype.map.call(document.querySelectorAll('#plotmap a'),"
            " function (a) { return new URL(a.getAttribute('href'), document.baseURI).href; })"):
        print(address)
    points[0].click()
    print("opened", driver.title)
finally:
    driver.quit()
