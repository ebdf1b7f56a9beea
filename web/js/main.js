// Entry point of the web console: one application bound to the page's root element.
import { ConsoleApp } from "./app.js";

new ConsoleApp(document.getElementById("app")).start();
