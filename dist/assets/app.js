// Shows the product name until the front end proper takes over the page.
const root = document.getElementById("root");
if (root) root.textContent = "Zuvo";
