// The dialogs of the window as the page shows them. Each returns the student's answer; nothing
// keeps it.
import { Format, Texts } from "./texts";

function $(id: string): HTMLElement {
  return document.getElementById(id) as HTMLElement;
}

// The window's messages break lines with "\n\r".
function Lines(text: string): string {
  return text.replace(/\n\r/g, "\n");
}

// A dialog's button as the window's: its glyph, then its text.
function Labelled(button: HTMLElement, glyph: "ok" | "cancel", text: string): void {
  const image = document.createElement("img");
  image.src = `glyphs/${glyph}.svg`;
  image.alt = "";
  button.replaceChildren(image, text);
}

// Shows a modal dialog and waits for it to close; its return value is the button's.
async function Answer(dialog: HTMLDialogElement, focus: HTMLElement): Promise<string> {
  dialog.returnValue = "";
  dialog.showModal();
  focus.focus();
  if (focus instanceof HTMLInputElement) {
    focus.select();  // a value offered is replaced by typing, as in the window's fields
  }
  await new Promise((closed) => dialog.addEventListener("close", closed, { once: true }));
  return dialog.returnValue;
}

// The message box (DlgMsg): true when the student confirmed.
export async function ShowMessage(
  sign: "warning" | "stop",
  title: string,
  body: string,
  ask: boolean,
): Promise<boolean> {
  ($("Image1") as HTMLImageElement).src =
    sign === "stop" ? "glyphs/sign-stop.svg" : "glyphs/sign-warning.svg";
  $("MsgTitle").textContent = Lines(title).trim();
  $("LaMsg").textContent = Lines(body);
  Labelled($("BitBtn1"), "ok", Texts.DlgMsg.BitBtn1);
  Labelled($("BitBtn2"), "cancel", Texts.DlgMsg.BitBtn2);
  $("BitBtn2").hidden = !ask;
  return (await Answer($("DlgMsg") as HTMLDialogElement, $("BitBtn1"))) === "ok";
}

// "Posiziona all'indirizzo" (AddrInput): the text typed, or null when cancelled.
export async function AskAddress(): Promise<string | null> {
  const edit = $("AddrEdit") as HTMLInputElement;
  $("AddrLabel").textContent = Texts.AddrInput.Label1;
  Labelled($("AddrOk"), "ok", Texts.AddrInput.BitBtn1);
  Labelled($("AddrCancel"), "cancel", Texts.AddrInput.BitBtn2);
  edit.value = "";
  return (await Answer($("AddrInput") as HTMLDialogElement, edit)) === "ok" ? edit.value : null;
}

// "Modifica valore" (ValueInput): the text typed for what (a register's or a byte's name),
// offered the current value selected; null when cancelled.
export async function AskValue(
  what: string,
  current: string,
  digits: number,
): Promise<string | null> {
  const texts = Texts.ValueInput;
  const edit = $("ValueEdit") as HTMLInputElement;
  $("ValueTitle").textContent = texts.title;
  $("ValueLabel").textContent = Format(Texts.messages.valueLabel, what);
  Labelled($("ValueOk"), "ok", texts.BitBtn1);
  Labelled($("ValueCancel"), "cancel", texts.BitBtn2);
  edit.maxLength = digits + 2;  // blanks around the digits are forgiven, not much more
  edit.size = digits + 2;
  edit.value = current;
  return (await Answer($("ValueInput") as HTMLDialogElement, edit)) === "ok" ? edit.value : null;
}

// "Codifica Stringa" (InputStringa): the string and whether a terminating zero follows.
export async function AskString(): Promise<{ text: string; terminator: boolean } | null> {
  const texts = Texts.InputStringa;
  const edit = $("StringEdit1") as HTMLInputElement;
  const terminator = $("CheckBox1") as HTMLInputElement;
  $("StringLabel1").textContent = texts.Label1;
  $("CheckBox1Text").textContent = texts.CheckBox1;
  Labelled($("StringOk"), "ok", texts.BitBtn1);
  Labelled($("StringCancel"), "cancel", texts.BitBtn2);
  edit.value = "";
  terminator.checked = false;
  const answer = await Answer($("InputStringa") as HTMLDialogElement, edit);
  return answer === "ok" ? { text: edit.value, terminator: terminator.checked } : null;
}

// The About box, with its links.
export async function ShowAbout(): Promise<void> {
  const about = Texts.About;
  $("AboutLabel1").textContent = about.Label1;
  $("AboutLabel7").textContent = about.Label7;
  $("AboutLabel8").textContent = about.Label8;
  $("AboutLabel3").textContent = about.Label3;
  $("AboutLabel4").textContent = about.Label4;
  const link = (id: string, text: string, href: string) => {
    const anchor = $(id) as HTMLAnchorElement;
    anchor.textContent = text;
    anchor.href = href;
  };
  link("AboutLabel6", about.Label6, `mailto:${about.Label6}`);
  link("AboutLabel2", about.Label2, about.Label2);
  link("AboutLabel5", about.Label5, about.Label5);
  Labelled($("AboutBitBtn1"), "ok", about.BitBtn1);
  await Answer($("About") as HTMLDialogElement, $("AboutBitBtn1"));
}
