-- The demo's texts in its two languages, by module and index (langmgr.gettxt reads them).
return {
    EN = {
        ui = {"Skiff demo", "Log in", "Bonus", "Language", "Items", "Logged in as", "Replies from the server:",
              "Bonus unlocked",
              "Tap the buttons, scroll the list, pick a language"},
    },
    FR = {
        ui = {"Démo Skiff", "Connexion", "Bonus", "Langue", "Objets", "Connecté en tant que",
              "Réponses du serveur :", "Bonus débloqué",
              "Touchez, faites défiler, choisissez une langue"},
    },
}
